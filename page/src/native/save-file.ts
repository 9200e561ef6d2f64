// Saving a file the page made: in the native window through the desktop's file chooser, in a
// browser as a download.
import { invoke } from "./bridge";
import { isNativeHost } from "./native-host";

/**
 * Saves `contents` under a name the user may change; answers the saved file's name, or nothing
 * when the user cancelled. Rejects with the host's error when the file could not be written.
 */
export async function saveTextFile(suggestedName: string, contents: string, type: string): Promise<string | undefined> {
  if (isNativeHost()) {
    const saved = await invoke<{ path: string } | null>("plugin:file|save_text", { suggestedName, contents });
    return saved ? saved.path.slice(saved.path.lastIndexOf("/") + 1) : undefined;
  }
  const url = URL.createObjectURL(new Blob([contents], { type }));
  const link = Object.assign(document.createElement("a"), { href: url, download: suggestedName });
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click is handled.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
  return suggestedName;
}
