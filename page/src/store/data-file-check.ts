// Reading a data file back: the whole file is checked before anything is written. The first
// problem found is told with its line and the record's place, in words a person can act on, for
// example "line 14: tasks[12].status: 'finished' is not a status". The check is as strict as the
// companion, which receives every task, project and session again: a record it would refuse
// would be lost after the next sync, so the file is refused instead.
import { dataFileFormat, dataFileVersion, dataTables, countsOf, type DataCounts, type DataRecords, type DataTable } from "./data-file";
import { jsonSyntaxError, lineNestedDeeperThan, lineOf, numberTextAt, type JsonPath } from "./json-lines";
import { settingProblem } from "./settings";
import { repeatRuleProblem } from "./repeat-rule";
import { activityEntityTypes, notificationTypes, projectTypes, taskPriorities, taskStatuses } from "./types";

export type DataFileCheck = { ok: true; data: DataRecords; counts: DataCounts } | { ok: false; message: string };

/**
 * A problem's text, or nothing when the value is fine. "{}" in the text stands for the value, shown
 * as the file writes it.
 */
type Check = (value: unknown) => string | undefined;

const isText = (v: unknown): v is string => typeof v === "string";
// What the companion's JSON parser refuses: a lone surrogate cannot be written as UTF-8.
const loneSurrogate = /\p{Cs}/u;
const text: Check = (v) => {
  if (!isText(v)) return "{} is not text";
  const lone = loneSurrogate.exec(v)?.[0];
  return lone === undefined ? undefined : `holds U+${lone.charCodeAt(0).toString(16).toUpperCase()}, half of a character, which is not text`;
};
// Blank as the companion reads it.
const title: Check = (v) => text(v) ?? (/[^ \t\r\n]/.test(v as string) ? undefined : "is empty");
const date: Check = (v) => (isText(v) && isStrictDate(v) ? undefined : "{} is not a date like '2026-12-16T10:38:42.000Z'");
const flag: Check = (v) => (typeof v === "boolean" ? undefined : "{} is not true or false");
const duration: Check = (v) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? undefined : "{} is not a duration in milliseconds");
const id: Check = (v) => (Number.isSafeInteger(v) && (v as number) > 0 ? undefined : "{} is not an id");
// The companion's activity entries are kept under negative keys (companionActivityKey).
const activityKey: Check = (v) => (Number.isSafeInteger(v) && v !== 0 ? undefined : "{} is not an id");
const repeatRule: Check = (v) => text(v) ?? repeatRuleProblem(v as string);
const anything: Check = () => undefined;
const color: Check = (v) => (isText(v) && /^#[0-9a-f]{6}$/i.test(v) ? undefined : "{} is not a colour like '#00fbfb'");
const oneOf =
  (values: readonly string[], noun: string): Check =>
  (v) =>
    values.includes(v as string) ? undefined : `{} is not ${noun}`;
const list: Check = (v) => (Array.isArray(v) ? undefined : "{} is not a list");
const link: Check = (v) => {
  if (typeof v !== "object" || v === null) return "{} is not a link with a label and a url";
  const { label, url } = v as Record<string, unknown>;
  return isText(label) && isText(url) ? (text(label) ?? text(url)) : "{} is not a link with a label and a url";
};

/** A number JSON cannot hold exactly as a double (1e400) is out of range, whatever was expected. */
const problemOf = (check: Check, value: unknown) => (typeof value === "number" && !Number.isFinite(value) ? "{} is a number out of range" : check(value));

// The forms the export writes (and the companion reads): a date, a time to the second or the
// millisecond, and Z or an offset. Years 1 to 9999, days that exist.
const isoDateTime = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d{3})?(?:Z|[+-](\d{2}):(\d{2}))$/;
function isStrictDate(value: string): boolean {
  const parts = isoDateTime.exec(value);
  if (!parts) return false;
  const [year, month, day, hour, minute, second, offsetHours, offsetMinutes] = parts.slice(1).map((part) => Number(part ?? 0)) as [number, number, number, number, number, number, number, number];
  const probe = new Date(0);
  probe.setUTCFullYear(year, month - 1, day);
  const dayExists = probe.getUTCMonth() === month - 1 && probe.getUTCDate() === day;
  return year >= 1 && dayExists && hour <= 23 && minute <= 59 && second <= 59 && offsetHours <= 23 && offsetMinutes <= 59;
}

/**
 * The most a creation sent to the companion may weigh, in bytes of UTF-8: it refuses a larger
 * body (413), and a record it refuses would be lost after the next sync.
 */
const companionBodyLimit = 4 * 1024 * 1024;
const syncedTables: readonly DataTable[] = ["projects", "tasks", "sessions"];

/** Lists and objects nest no deeper than in the companion's bodies. */
const maxNesting = 64;

interface Field {
  check: Check;
  optional?: boolean;
  /** For lists: each element's check. */
  each?: Check;
  /** Stored as a Date. */
  isDate?: boolean;
}
const required = (check: Check): Field => ({ check });
const optional = (check: Check): Field => ({ check, optional: true });
const when = (field: Field): Field => ({ ...field, isDate: true });

/** Each table's fields; others are left out of what is stored. */
const fields: Record<DataTable, Record<string, Field>> = {
  projects: {
    name: required(title),
    color: required(color),
    type: optional(oneOf(projectTypes, "a project type")),
    description: optional(text),
    createdAt: when(required(date)),
  },
  tasks: {
    title: required(title),
    description: optional(text),
    status: required(oneOf(taskStatuses, "a status")),
    priority: required(oneOf(taskPriorities, "a priority")),
    projectId: optional(id),
    dependencies: { check: list, each: id },
    links: { check: list, each: link, optional: true },
    tags: { check: list, each: text, optional: true },
    dueDate: when(optional(date)),
    estimatedTime: optional(duration),
    repeat: optional(repeatRule),
    nextOccurrenceId: optional(id),
    createdAt: when(required(date)),
    updatedAt: when(required(date)),
  },
  sessions: { taskId: required(id), start: when(required(date)), end: when(optional(date)) },
  settings: { key: required(title), value: optional(anything) },
  notifications: {
    title: required(text),
    message: required(text),
    type: required(oneOf(notificationTypes, "a notification type")),
    read: required(flag),
    createdAt: when(required(date)),
  },
  activityLogs: {
    action: required(title),
    title: required(text),
    detail: optional(text),
    entityType: optional(oneOf(activityEntityTypes, "an entity type")),
    entityId: optional(id),
    createdAt: when(required(date)),
  },
};

class Problem extends Error {
  constructor(
    readonly path: JsonPath,
    readonly reason: string,
    readonly value: unknown,
  ) {
    super(reason);
  }
}

function fail(path: JsonPath, reason: string, value?: unknown): never {
  throw new Problem(path, reason, value);
}

/** The value in a message: text quoted, numbers exactly as the file writes them. */
function shown(value: unknown, text: string, path: JsonPath): string {
  if (typeof value === "string") return `'${value}'`;
  if (typeof value === "number") return numberTextAt(text, path) ?? String(value);
  return JSON.stringify(value) ?? String(value);
}

/** "tables.tasks.12.status" as a person reads it: tasks[12].status. */
function placeOf(path: JsonPath): string {
  const inTables = path[0] === "tables" && path.length > 1 ? path.slice(1) : path;
  return inTables.map((part, i) => (typeof part === "number" ? `[${part}]` : i === 0 ? part : `.${part}`)).join("");
}

/** The records of one table, checked field by field, with dates made Date values. */
function recordsOf(table: DataTable, list: unknown): Record<string, unknown>[] {
  const at: JsonPath = ["tables", table];
  if (!Array.isArray(list)) fail(at, list === undefined ? "is missing" : "{} is not a list", list);
  const seen = new Set<unknown>();
  return list.map((raw, index) => {
    const place = [...at, index];
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) fail(place, "{} is not a record", raw);
    const record = raw as Record<string, unknown>;
    const problem = problemOf(table === "activityLogs" ? activityKey : id, record.id);
    if (problem) fail([...place, "id"], problem, record.id);
    if (seen.has(record.id)) fail([...place, "id"], "{} is used by two records", record.id);
    seen.add(record.id);
    const stored: Record<string, unknown> = { id: record.id };
    for (const [name, field] of Object.entries(fields[table])) {
      const value = record[name];
      if (value === undefined || value === null) {
        if (!field.optional) fail([...place, name], "is missing");
        continue;
      }
      const wrong = problemOf(field.check, value);
      if (wrong) fail([...place, name], wrong, value);
      (field.each ? (value as unknown[]) : []).forEach((element, i) => {
        const wrongElement = problemOf(field.each!, element);
        if (wrongElement) fail([...place, name, i], wrongElement, element);
      });
      stored[name] = field.isDate ? new Date(value as string) : value;
    }
    if (table === "settings") {
      const wrong = problemOf(() => settingProblem(stored.key as string, stored.value), stored.value);
      if (wrong) fail([...place, "value"], wrong, stored.value);
    }
    if (syncedTables.includes(table) && bodyBytes(stored) > companionBodyLimit)
      fail(place, `is larger than ${companionBodyLimit / 1024 / 1024} MiB, the most the companion takes for one record`);
    return stored;
  });
}

/** The size of the record as its creation goes to the companion (the same fields, as JSON). */
function bodyBytes(record: Record<string, unknown>): number {
  const json = JSON.stringify(record);
  // UTF-8 takes at most three bytes for each UTF-16 unit: most records need no encoding.
  return json.length * 3 <= companionBodyLimit ? json.length : new TextEncoder().encode(json).length;
}

/** Checks a data file's text whole: its records, ready to store, or the first problem. */
export function checkDataFile(file: string): DataFileCheck {
  // A byte order mark that an editor put at the start is no part of the data.
  const text = file.startsWith("\ufeff") ? file.slice(1) : file;
  const deepLine = lineNestedDeeperThan(text, maxNesting);
  if (deepLine !== undefined) return { ok: false, message: `line ${deepLine}: the file nests lists and objects more than ${maxNesting} levels deep` };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    const error = jsonSyntaxError(text);
    return { ok: false, message: error ? `line ${error.line}: the file is not JSON: ${error.reason}` : "the file is not JSON" };
  }
  try {
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) fail([], "the file is not a Zandrel data file");
    const head = parsed as Record<string, unknown>;
    if (head.format !== dataFileFormat) fail(["format"], "{} is not a Zandrel data file", head.format);
    const versionProblem = problemOf((v) => (Number.isSafeInteger(v) && (v as number) >= 1 ? undefined : "{} is not a version"), head.version);
    if (versionProblem) fail(["version"], versionProblem, head.version);
    if ((head.version as number) > dataFileVersion) fail(["version"], `version {} is newer than this Zandrel reads (${dataFileVersion})`, head.version);
    const tables = head.tables;
    if (typeof tables !== "object" || tables === null || Array.isArray(tables)) fail(["tables"], tables === undefined ? "is missing" : "{} is not a set of tables", tables);
    const data = Object.fromEntries(dataTables.map((table) => [table, recordsOf(table, (tables as Record<string, unknown>)[table])])) as unknown as DataRecords;
    return { ok: true, data, counts: countsOf(data) };
  } catch (error) {
    if (!(error instanceof Problem)) throw error;
    const place = placeOf(error.path);
    const reason = error.reason.replace("{}", () => shown(error.value, text, error.path));
    return { ok: false, message: `line ${lineOf(text, error.path)}: ${place ? `${place}: ` : ""}${reason}` };
  }
}
