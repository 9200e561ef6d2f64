/** Addresses a link may follow: web and mail addresses, and anchors inside the same text (footnotes). */
export function followableUrl(url: string): string | undefined {
  const trimmed = url.trim();
  if (trimmed.startsWith("#")) return trimmed;
  try {
    const { protocol } = new URL(trimmed);
    return protocol === "http:" || protocol === "https:" || protocol === "mailto:" ? trimmed : undefined;
  } catch {
    return undefined;
  }
}
