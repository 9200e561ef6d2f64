// A time tracker's CSV through papaparse: a header row, then one time entry a row. Which column
// holds what is guessed from the header's names; the user may map each column otherwise before
// the rows are read.
import Papa from "papaparse";
import { contentIds, emptyPlan, ImportFileError, localDay, type ImportPlan } from "./plan";

export const csvRoles = ["ignore", "project", "description", "startDate", "startTime", "endDate", "endTime", "duration", "tags"] as const;
export type CsvRole = (typeof csvRoles)[number];

export const csvRoleNames: Record<CsvRole, string> = {
  ignore: "Not imported",
  project: "Project",
  description: "Description (the task)",
  startDate: "Start date",
  startTime: "Start time",
  endDate: "End date",
  endTime: "End time",
  duration: "Duration",
  tags: "Tags",
};

/** Header names (lower case, without spaces, dashes or underscores) that mean a role. */
const headerNames: [CsvRole, readonly string[]][] = [
  ["project", ["project", "projectname", "client"]],
  ["description", ["description", "task", "title", "activity", "name", "summary"]],
  ["startDate", ["startdate", "date", "start", "started", "from"]],
  ["startTime", ["starttime"]],
  ["endDate", ["enddate", "stopdate", "end", "stop", "ended", "to"]],
  ["endTime", ["endtime", "stoptime"]],
  ["duration", ["duration", "time", "hours", "length"]],
  ["tags", ["tags", "tag", "labels"]],
];

export interface CsvTable {
  headers: string[];
  /** Each row's cells, and the line it starts on. */
  rows: { cells: string[]; line: number }[];
}

/** The header and rows, or an error naming the line where the quoting or the columns go wrong. */
export function readCsvTable(file: string): CsvTable {
  const text = file.replace(/^\ufeff/, "");
  const read: { cells: string[]; line: number }[] = [];
  let problem: ImportFileError | undefined;
  let rowStart = 0;
  Papa.parse<string[]>(text, {
    skipEmptyLines: "greedy",
    step: (result, parser) => {
      // A row starts after the line breaks that ended the one before.
      while (text[rowStart] === "\r" || text[rowStart] === "\n") rowStart++;
      const line = text.slice(0, rowStart).split("\n").length;
      const error = result.errors.find((e) => e.type !== "Delimiter");
      if (error) {
        problem = new ImportFileError(line, error.message);
        return parser.abort();
      }
      read.push({ cells: result.data, line });
      rowStart = result.meta.cursor;
    },
  });
  if (problem) throw problem;
  const [header, ...rows] = read;
  if (!header || rows.length === 0) throw new ImportFileError(1, "the file has a header but no rows");
  for (const row of rows) {
    if (row.cells.length !== header.cells.length) throw new ImportFileError(row.line, `${row.cells.length} fields where the header has ${header.cells.length}`);
  }
  return { headers: header.cells.map((h) => h.trim()), rows };
}

/** The role each column most likely plays; each role is given to one column at most. */
export function guessCsvMapping(headers: readonly string[]): CsvRole[] {
  const taken = new Set<CsvRole>();
  return headers.map((header) => {
    const name = header.toLowerCase().replace(/[\s_-]+/g, "");
    const role = headerNames.find(([r, names]) => !taken.has(r) && names.includes(name))?.[0] ?? "ignore";
    if (role !== "ignore") taken.add(role);
    return role;
  });
}

/** "09:30", "9:30:15" or "9:30 PM" as milliseconds after midnight. */
function timeOfDay(text: string): number | undefined {
  const match = /^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([ap]m)?$/i.exec(text.trim());
  if (!match) return undefined;
  let hours = Number(match[1]);
  const meridiem = match[4]?.toLowerCase();
  if (meridiem && (hours < 1 || hours > 12)) return undefined;
  if (meridiem) hours = (hours % 12) + (meridiem === "pm" ? 12 : 0);
  const [minutes, seconds] = [Number(match[2]), Number(match[3] ?? 0)];
  return hours < 24 && minutes < 60 && seconds < 60 ? ((hours * 60 + minutes) * 60 + seconds) * 1000 : undefined;
}

/** "1:30", "1:30:00" (hours, minutes, seconds), "90m" or "1.5" (hours) as milliseconds. */
function durationOf(text: string): number | undefined {
  const value = text.trim();
  const clock = /^(\d+):(\d{2})(?::(\d{2}))?$/.exec(value);
  if (clock) return ((Number(clock[1]) * 60 + Number(clock[2])) * 60 + Number(clock[3] ?? 0)) * 1000;
  const minutes = /^(\d+(?:\.\d+)?)\s*m(?:in)?$/i.exec(value);
  if (minutes) return Number(minutes[1]) * 60_000;
  const hours = /^(\d+(?:\.\d+)?)\s*h?$/i.exec(value);
  return hours ? Number(hours[1]) * 3_600_000 : undefined;
}

/** A local date and time, from a date cell (which may hold the time too) and an optional time cell. */
function localMoment(dateText: string, timeText: string | undefined): Date | undefined {
  const [dayPart, ...rest] = dateText.trim().split(/[T ]/);
  const day = localDay(dayPart ?? "");
  const time = timeOfDay(timeText?.trim() || rest.join(" ") || "00:00");
  if (!day || time === undefined) return undefined;
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, 0, 0, time);
}

export function readCsvRows(table: CsvTable, mapping: readonly CsvRole[]): ImportPlan {
  const plan = emptyPlan("csv");
  const column = (role: CsvRole) => mapping.indexOf(role);
  if (column("startDate") < 0) throw new ImportFileError(1, "no column is mapped to the start date");
  if (column("description") < 0 && column("project") < 0) throw new ImportFileError(1, "no column is mapped to the description or the project");
  if (column("endDate") < 0 && column("endTime") < 0 && column("duration") < 0) throw new ImportFileError(1, "no column is mapped to the end or the duration");
  const idOf = contentIds();
  for (const { cells, line } of table.rows) {
    const cell = (role: CsvRole) => (column(role) < 0 ? undefined : cells[column(role)]!.trim());
    const start = localMoment(cell("startDate") ?? "", cell("startTime"));
    if (!start) throw new ImportFileError(line, `the start "${[cell("startDate"), cell("startTime")].filter(Boolean).join(" ")}" is not a date like 2026-12-16 09:30`);
    let end: Date | undefined;
    if (cell("endDate") || cell("endTime")) {
      end = localMoment(cell("endDate") || (cell("startDate") ?? "").split(/[T ]/)[0]!, cell("endTime"));
      if (!end) throw new ImportFileError(line, `the end "${[cell("endDate"), cell("endTime")].filter(Boolean).join(" ")}" is not a date like 2026-12-16 10:30`);
    } else if (cell("duration")) {
      const length = durationOf(cell("duration")!);
      if (length === undefined) throw new ImportFileError(line, `the duration "${cell("duration")}" is not like 1:30:00, 90m or 1.5`);
      end = new Date(start.getTime() + length);
    }
    const project = cell("project") || undefined;
    const title = cell("description") || project;
    const what = `row on line ${line}`;
    if (!title) {
      plan.skipped.push({ what, reason: "has no description or project to name its task" });
      continue;
    }
    if (!end || end <= start) {
      plan.skipped.push({ what, reason: "has no length" });
      continue;
    }
    const tags = (cell("tags") ?? "").split(/[,;]/).map((t) => t.trim()).filter(Boolean);
    plan.sessions.push({ sourceId: idOf(JSON.stringify(cells)), taskTitle: title, ...(project ? { project } : {}), ...(tags.length ? { tags } : {}), start, end });
  }
  return plan;
}
