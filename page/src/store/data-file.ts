// The data file: every record the user owns, in the JSON form that "EXPORT_ALL" saves, "IMPORT"
// reads and the automatic backups keep. The counts stand at the head, so a backup's contents can
// be told from its first line; each record has a line of its own, so an error can name its line.
// The kept time totals and the companion's outbox are derived or in flight: they are not data.
import { db } from "./db";
import type { ActivityLog, AppNotification, Project, Session, SettingEntry, Stored, Task } from "./types";

export const dataFileFormat = "zandrel-data";
export const dataFileVersion = 1;

/** The tables a data file holds, in the order they are written and restored. */
export const dataTables = ["projects", "tasks", "sessions", "settings", "notifications", "activityLogs"] as const;
export type DataTable = (typeof dataTables)[number];

export interface DataRecords {
  projects: Stored<Project>[];
  tasks: Stored<Task>[];
  sessions: Stored<Session>[];
  settings: Stored<SettingEntry>[];
  notifications: Stored<AppNotification>[];
  activityLogs: Stored<ActivityLog>[];
}

export type DataCounts = Record<DataTable, number>;

export function countsOf(data: DataRecords): DataCounts {
  return Object.fromEntries(dataTables.map((table) => [table, data[table].length])) as DataCounts;
}

/** The tables of what a user made: settings alone are not worth a backup, nor a sign of lost data. */
export const workTables = dataTables.filter((table) => table !== "settings");

export function holdsNoWork(counts: DataCounts): boolean {
  return workTables.every((table) => counts[table] === 0);
}

/** Every record, read in one transaction. */
export function readAllData(): Promise<DataRecords> {
  const tables = dataTables.map((name) => db.table(name));
  return db.transaction("r", tables, async () => {
    const read = await Promise.all(tables.map((table) => table.toArray()));
    return Object.fromEntries(dataTables.map((name, i) => [name, read[i]])) as unknown as DataRecords;
  });
}

/** The file's text; dates are written as ISO 8601 times. */
export function dataFileText(data: DataRecords, createdAt = new Date()): string {
  const head = JSON.stringify({ format: dataFileFormat, version: dataFileVersion, createdAt, counts: countsOf(data) });
  const tables = dataTables.map((table) => {
    const records = data[table].map((record) => JSON.stringify(record));
    return records.length ? `${JSON.stringify(table)}:[\n${records.join(",\n")}\n]` : `${JSON.stringify(table)}:[]`;
  });
  return `${head.slice(0, -1)},"tables":{\n${tables.join(",\n")}\n}}\n`;
}

/** The data file of all records for an automatic backup, or null while they hold no work. */
export async function backupText(): Promise<string | null> {
  const data = await readAllData();
  return holdsNoWork(countsOf(data)) ? null : dataFileText(data);
}
