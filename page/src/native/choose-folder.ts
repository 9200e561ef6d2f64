// Picking a folder with the desktop's folder chooser; only the native window has one.
import { invoke } from "./bridge";

/** The folder the user picked, as an absolute path, or undefined when the user cancelled. */
export async function chooseFolder(current?: string): Promise<string | undefined> {
  const chosen = await invoke<string | null>("plugin:file|choose_folder", current ? { current } : {});
  return chosen ?? undefined;
}
