// The neutral form every importer reads a file into: what would be made, what is left out and why,
// and how the file's statuses and priorities map onto ours. Nothing here touches the database.
import type { TaskPriority, TaskStatus } from "../store/types";

export const importFormats = ["taskwarrior", "timewarrior", "todotxt", "icalendar", "csv"] as const;
export type ImportFormat = (typeof importFormats)[number];

export const formatNames: Record<ImportFormat, string> = {
  taskwarrior: "Taskwarrior",
  timewarrior: "Timewarrior",
  todotxt: "todo.txt",
  icalendar: "iCalendar",
  csv: "time-tracker CSV",
};

export interface PlannedTask {
  /** The record's id in its file: a uuid, a UID, or a hash of its line. */
  sourceId: string;
  title: string;
  description?: string;
  status: TaskStatus;
  priority: TaskPriority;
  /** A project's name: an existing project of that name is used, or one is made. */
  project?: string;
  tags?: string[];
  dueDate?: Date;
  repeat?: string;
  createdAt?: Date;
  updatedAt?: Date;
}

/** A closed interval of work on the task of `taskTitle` (a planned task's, an existing one's, or one made for it). */
export interface PlannedSession {
  sourceId: string;
  taskTitle: string;
  project?: string;
  tags?: string[];
  start: Date;
  end: Date;
  /** From a calendar event: imported only when the user asks for events as time entries. */
  fromEvent?: boolean;
}

/** The task of source id `task` waits for the task of source id `dependsOn`. */
export interface PlannedDependency {
  task: string;
  dependsOn: string;
}

export interface SkippedItem {
  what: string;
  reason: string;
}

/** One way a value of the file maps onto ours, and how many records it applies to. */
export interface MappingRow {
  from: string;
  to: string;
  count: number;
}

export interface ImportPlan {
  format: ImportFormat;
  tasks: PlannedTask[];
  sessions: PlannedSession[];
  dependencies: PlannedDependency[];
  skipped: SkippedItem[];
  statuses: MappingRow[];
  priorities: MappingRow[];
}

export function emptyPlan(format: ImportFormat): ImportPlan {
  return { format, tasks: [], sessions: [], dependencies: [], skipped: [], statuses: [], priorities: [] };
}

/** Counts one use of a mapping, listing it the first time. */
export function noteMapping(rows: MappingRow[], from: string, to: string): void {
  const row = rows.find((r) => r.from === from && r.to === to);
  if (row) row.count++;
  else rows.push({ from, to, count: 1 });
}

/** A file that cannot be imported: nothing is written, and the message names its line. */
export class ImportFileError extends Error {
  constructor(
    readonly line: number,
    readonly reason: string,
  ) {
    super(`line ${line}: ${reason}`);
  }
}

/** A short, stable id for a record that has none of its own (a todo.txt line, a CSV row): FNV-1a, 64 bits. */
export function contentHash(text: string): string {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(text)) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, "0");
}

/**
 * Ids for records known only by their content: the same line twice in a file stands for two
 * records, told apart by how often it came before.
 */
export function contentIds(): (text: string) => string {
  const seen = new Map<string, number>();
  return (text) => {
    const hash = contentHash(text);
    const n = (seen.get(hash) ?? 0) + 1;
    seen.set(hash, n);
    return n === 1 ? hash : `${hash}#${n}`;
  };
}

/** A date at local midnight from "YYYY-MM-DD", or nothing for text that is not such a day. */
export function localDay(text: string): Date | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return undefined;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : undefined;
}

export const taskLabel = (title: string) => `task "${title}"`;
