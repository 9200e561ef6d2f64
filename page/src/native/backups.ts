// The automatic backups the native host keeps beside WebKit's storage, and the file the user picks
// to import. In a plain browser there are no backups, and the file comes from the browser's picker.
import type { DataCounts } from "../store/data-file";
import { invoke } from "./bridge";
import { isNativeHost } from "./native-host";

export interface BackupEntry {
  /** The file's name, by which it is read. */
  name: string;
  /** When it was taken (ISO 8601, UTC). */
  createdAt: string;
  /** Bytes, compressed. */
  size: number;
  /** Set aside because the backup after it was much smaller: rotation never removes it. */
  kept: boolean;
  counts: Partial<DataCounts> | null;
}

/** The backups, newest first; none outside the native host. */
export function listBackups(): Promise<BackupEntry[]> {
  return isNativeHost() ? invoke<BackupEntry[]>("plugin:backup|list") : Promise.resolve([]);
}

export async function readBackup(name: string): Promise<string> {
  return (await invoke<{ contents: string }>("plugin:backup|read", { name })).contents;
}

/** Stores a data file as a new backup; answers its name. */
export async function writeBackup(contents: string): Promise<string> {
  return (await invoke<{ name: string }>("plugin:backup|write", { contents })).name;
}

/** A JSON file the user picks: its name and text, or nothing when the user cancels. */
export function openTextFile(): Promise<{ name: string; contents: string } | undefined> {
  if (isNativeHost()) return invoke<{ name: string; contents: string } | null>("plugin:file|open_text").then((file) => file ?? undefined);
  return new Promise((resolve, reject) => {
    const input = Object.assign(document.createElement("input"), { type: "file", accept: ".json,application/json" });
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) return resolve(undefined);
      file.text().then((contents) => resolve({ name: file.name, contents }), reject);
    });
    input.addEventListener("cancel", () => resolve(undefined));
    input.click();
  });
}
