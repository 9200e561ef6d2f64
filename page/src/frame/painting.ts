/** The global the native host sets before any page script: "software" or "gpu". */
export const paintingGlobal = "__ZANDREL_PAINTING__";

export type Painting = "gpu" | "software";

/** How the window is painted, as the host says; a browser says nothing and is taken as a GPU. */
export function paintingOf(said: unknown): Painting {
  return said === "software" ? "software" : "gpu";
}

/** Marks the root (data-rendering) so that the styles draw backdrop blurs on a GPU only. */
export function applyPainting(root: HTMLElement = document.documentElement): void {
  root.dataset.rendering = paintingOf((window as unknown as Record<string, unknown>)[paintingGlobal]);
}
