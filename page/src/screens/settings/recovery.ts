// What the window needs at start to offer a restore, and the words for backups: kept apart from
// the restore itself, which is loaded only when used.
import { listBackups, type BackupEntry } from "../../native/backups";
import { isNativeHost } from "../../native/native-host";
import { dataTables, workTables, type DataCounts } from "../../store/data-file";
import { db } from "../../store/db";

const nouns: Record<keyof DataCounts, [string, string]> = {
  projects: ["project", "projects"],
  tasks: ["task", "tasks"],
  sessions: ["session", "sessions"],
  settings: ["setting", "settings"],
  notifications: ["notification", "notifications"],
  activityLogs: ["activity entry", "activity entries"],
};

/** "12 tasks, 3 projects and 40 sessions": the tables that hold anything, in the file's order. */
export function countsSummary(counts: Partial<DataCounts>): string {
  const parts = dataTables
    .filter((table) => (counts[table] ?? 0) > 0)
    .map((table) => `${counts[table]!.toLocaleString("en-US")} ${nouns[table][counts[table] === 1 ? 0 : 1]}`);
  if (parts.length === 0) return "nothing";
  return parts.length === 1 ? parts[0]! : `${parts.slice(0, -1).join(", ")} and ${parts.at(-1)}`;
}

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** When a backup was taken, as a person reads it: "Dec 16, 2026, 10:38 AM". */
export const backupDate = (entry: BackupEntry) => new Date(entry.createdAt).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" });

/** The backup last offered after the database was found empty: each is offered until answered. */
const offeredKey = "zandrel:recovery-offered";

/**
 * The backup to offer when the page starts with nothing in its database (WebKit's storage was
 * removed) while the host keeps backups: the newest, unless the user has answered its offer.
 */
export async function recoveryOffer(): Promise<BackupEntry | undefined> {
  if (!isNativeHost()) return undefined;
  const tables = workTables.map((name) => db.table(name));
  const counts = await db.transaction("r", tables, () => Promise.all(tables.map((table) => table.count())));
  if (counts.some((count) => count > 0)) return undefined;
  const [newest] = await listBackups();
  if (!newest || localStorage.getItem(offeredKey) === newest.name) return undefined;
  return newest;
}

export function markOffered(entry: BackupEntry): void {
  localStorage.setItem(offeredKey, entry.name);
}
