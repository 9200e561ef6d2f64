// "Export Raw Data" as CSV: one row per session, written to RFC 4180 (CRLF line ends, fields with
// commas, quotes or line breaks quoted, quotes doubled). A cell that a spreadsheet would run as a
// formula (it starts with =, +, -, @, a tab or a carriage return) is preceded by an apostrophe.
import { formatClock, sessionDuration } from "../../time/format";
import type { Id, Project, Session, Stored, Task } from "../../store/types";

export const sessionsCsvHeader = ["date", "start", "end", "duration_seconds", "duration", "task_id", "task_title", "project", "status", "tags"];

const formulaStart = /^[=+\-@\t\r]/;

/** One CSV field: neutralised against formulas, then quoted when it needs to be. */
export function csvField(value: string | number): string {
  let text = String(value);
  if (typeof value === "string" && formulaStart.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** "2026-12-15", the local calendar day. */
export const localDate = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

/** "2026-12-15T09:07:33+01:00": local time with its offset, so a spreadsheet and a program both read it right. */
export function localDateTime(date: Date): string {
  const offset = -date.getTimezoneOffset();
  const sign = offset < 0 ? "-" : "+";
  const hours = pad(Math.floor(Math.abs(offset) / 60));
  return `${localDate(date)}T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}${sign}${hours}:${pad(Math.abs(offset) % 60)}`;
}

/** Rows written between two pauses, so that a long export never holds up the window. */
const rowsPerPart = 5_000;
const pause = () => new Promise<void>((resolve) => setTimeout(resolve));

/**
 * The sessions as CSV, in the order given; a running session has no end and counts up to `now`.
 * A session whose task is gone keeps its task id and leaves the task's fields empty.
 */
export async function sessionsCsv(
  sessions: readonly Stored<Session>[],
  tasks: readonly Stored<Task>[],
  projects: readonly Stored<Project>[],
  now: number = Date.now(),
): Promise<string> {
  const taskById = new Map<Id, Stored<Task>>(tasks.map((t) => [t.id, t]));
  const projectById = new Map<Id, Stored<Project>>(projects.map((p) => [p.id, p]));
  const lines = [sessionsCsvHeader.join(",")];
  for (const [index, session] of sessions.entries()) {
    if (index > 0 && index % rowsPerPart === 0) await pause();
    const task = taskById.get(session.taskId);
    const project = task?.projectId === undefined ? undefined : projectById.get(task.projectId);
    const ms = sessionDuration(session, now);
    const row = [
      localDate(session.start),
      localDateTime(session.start),
      session.end ? localDateTime(session.end) : "",
      Math.floor(ms / 1000),
      formatClock(ms),
      session.taskId,
      task?.title ?? "",
      project?.name ?? "",
      task?.status ?? "",
      (task?.tags ?? []).join(" "),
    ];
    lines.push(row.map(csvField).join(","));
  }
  return `${lines.join("\r\n")}\r\n`;
}

/** "zandrel-sessions-2026-12-15.csv". */
export const exportFileName = (kind: "sessions" | "data" | "all" | "tasks", extension: "csv" | "json" | "ics", day: Date = new Date()) => `zandrel-${kind}-${localDate(day)}.${extension}`;
