// The automatic backups the native host keeps beside WebKit's storage, and the file the user picks
// to import. In a plain browser there are no backups, and the file comes from the browser's picker.
import type { DataCounts } from "../store/data-file";
import { createChannel, invoke } from "./bridge";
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

/** Removes a kept backup that `writeBackup` made, once the replacement it was kept for has failed. */
export async function discardKeptBackup(name: string): Promise<void> {
  await invoke("plugin:backup|discard_kept", { name });
}

/** What became of a daily backup the host took while this page was open. */
export type BackupEvent = { event: "written"; name: string; createdAt: string } | { event: "failed"; reason: string };

const backupListeners = new Set<(event: BackupEvent) => void>();
let watching: Promise<unknown> | undefined;

/**
 * Hears of each daily backup; answers the unsubscribe. The page asks the host once, on one
 * channel, whoever listens; outside the native host nothing is ever heard.
 */
export function onBackupEvent(listener: (event: BackupEvent) => void): () => void {
  backupListeners.add(listener);
  if (isNativeHost() && !watching) {
    const onEvent = createChannel<BackupEvent>((event) => backupListeners.forEach((heard) => heard(event)));
    watching = invoke("plugin:backup|watch", { onEvent }).catch((error: unknown) => console.error("The backups cannot be followed", error));
  }
  return () => void backupListeners.delete(listener);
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
