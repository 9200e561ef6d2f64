// Reading a data file back: the whole file is checked before anything is written. The first
// problem found is told with its line and the record's place, in words a person can act on, for
// example "line 14: tasks[12].status: 'finished' is not a status".
import { dataFileFormat, dataFileVersion, dataTables, countsOf, type DataCounts, type DataRecords, type DataTable } from "./data-file";
import { jsonSyntaxError, lineOf, type JsonPath } from "./json-lines";
import { activityEntityTypes, notificationTypes, projectTypes, taskPriorities, taskStatuses, type Id } from "./types";

export type DataFileCheck = { ok: true; data: DataRecords; counts: DataCounts } | { ok: false; message: string };

/** A problem's text, or nothing when the value is fine. */
type Check = (value: unknown) => string | undefined;

const show = (value: unknown) => (typeof value === "string" ? `'${value}'` : JSON.stringify(value) ?? String(value));

const isText = (v: unknown): v is string => typeof v === "string";
const text: Check = (v) => (isText(v) ? undefined : `${show(v)} is not text`);
const title: Check = (v) => text(v) ?? ((v as string).trim() ? undefined : "is empty");
const date: Check = (v) => (isText(v) && !Number.isNaN(Date.parse(v)) ? undefined : `${show(v)} is not a date`);
const flag: Check = (v) => (typeof v === "boolean" ? undefined : `${show(v)} is not true or false`);
const duration: Check = (v) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? undefined : `${show(v)} is not a duration in milliseconds`);
const id: Check = (v) => (Number.isSafeInteger(v) && (v as number) > 0 ? undefined : `${show(v)} is not an id`);
// The companion's activity entries are kept under negative keys (companionActivityKey).
const activityKey: Check = (v) => (Number.isSafeInteger(v) && v !== 0 ? undefined : `${show(v)} is not an id`);
const anything: Check = () => undefined;
const color: Check = (v) => (isText(v) && /^#[0-9a-f]{6}$/i.test(v) ? undefined : `${show(v)} is not a colour like '#00fbfb'`);
const oneOf =
  (values: readonly string[], noun: string): Check =>
  (v) =>
    values.includes(v as string) ? undefined : `${show(v)} is not ${noun}`;
const list: Check = (v) => (Array.isArray(v) ? undefined : `${show(v)} is not a list`);
const link: Check = (v) =>
  typeof v === "object" && v !== null && isText((v as Record<string, unknown>).label) && isText((v as Record<string, unknown>).url)
    ? undefined
    : `${show(v)} is not a link with a label and a url`;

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
  ) {
    super(reason);
  }
}

function fail(path: JsonPath, reason: string): never {
  throw new Problem(path, reason);
}

/** "tables.tasks.12.status" as a person reads it: tasks[12].status. */
function placeOf(path: JsonPath): string {
  const inTables = path[0] === "tables" && path.length > 1 ? path.slice(1) : path;
  return inTables.map((part, i) => (typeof part === "number" ? `[${part}]` : i === 0 ? part : `.${part}`)).join("");
}

/** The records of one table, checked field by field, with dates made Date values. */
function recordsOf(table: DataTable, list: unknown): Record<string, unknown>[] {
  const at: JsonPath = ["tables", table];
  if (!Array.isArray(list)) fail(at, list === undefined ? "is missing" : `${show(list)} is not a list`);
  const seen = new Set<unknown>();
  return list.map((raw, index) => {
    const place = [...at, index];
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) fail(place, `${show(raw)} is not a record`);
    const record = raw as Record<string, unknown>;
    const problem = (table === "activityLogs" ? activityKey : id)(record.id);
    if (problem) fail([...place, "id"], problem);
    if (seen.has(record.id)) fail([...place, "id"], `${show(record.id)} is used by two records`);
    seen.add(record.id);
    const stored: Record<string, unknown> = { id: record.id };
    for (const [name, field] of Object.entries(fields[table])) {
      const value = record[name];
      if (value === undefined || value === null) {
        if (!field.optional) fail([...place, name], "is missing");
        continue;
      }
      const wrong = field.check(value);
      if (wrong) fail([...place, name], wrong);
      (field.each ? (value as unknown[]) : []).forEach((element, i) => {
        const wrongElement = field.each!(element);
        if (wrongElement) fail([...place, name, i], wrongElement);
      });
      stored[name] = field.isDate ? new Date(value as string) : value;
    }
    return stored;
  });
}

/** The path of a dependency cycle among the tasks, as ids, or nothing. */
function findCycle(dependencies: Map<Id, Id[]>): Id[] | undefined {
  const state = new Map<Id, "visiting" | "done">();
  const trail: Id[] = [];
  const visit = (task: Id): Id[] | undefined => {
    if (state.get(task) === "done") return undefined;
    if (state.get(task) === "visiting") return [...trail.slice(trail.indexOf(task)), task];
    state.set(task, "visiting");
    trail.push(task);
    for (const next of dependencies.get(task) ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    trail.pop();
    state.set(task, "done");
    return undefined;
  };
  for (const task of dependencies.keys()) {
    const cycle = visit(task);
    if (cycle) return cycle;
  }
  return undefined;
}

/** The references between records: projects, dependencies and sessions name records that exist. */
function checkReferences(data: DataRecords): void {
  const projects = new Set(data.projects.map((p) => p.id));
  const tasks = new Map(data.tasks.map((t, index) => [t.id, index]));
  data.tasks.forEach((task, index) => {
    if (task.projectId !== undefined && !projects.has(task.projectId)) fail(["tables", "tasks", index, "projectId"], `there is no project ${task.projectId}`);
    task.dependencies.forEach((dependency, i) => {
      if (!tasks.has(dependency)) fail(["tables", "tasks", index, "dependencies", i], `there is no task ${dependency}`);
      if (dependency === task.id) fail(["tables", "tasks", index, "dependencies", i], "a task cannot depend on itself");
    });
  });
  const cycle = findCycle(new Map(data.tasks.map((t) => [t.id, t.dependencies])));
  if (cycle) fail(["tables", "tasks", tasks.get(cycle[0]!)!, "dependencies"], `${cycle.join(" → ")} is a cycle`);
  data.sessions.forEach((session, index) => {
    if (!tasks.has(session.taskId)) fail(["tables", "sessions", index, "taskId"], `there is no task ${session.taskId}`);
    if (session.end && session.end < session.start) fail(["tables", "sessions", index, "end"], "is before the start");
  });
}

/** Checks a data file's text whole: its records, ready to store, or the first problem. */
export function checkDataFile(text: string): DataFileCheck {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    const error = jsonSyntaxError(text);
    return { ok: false, message: error ? `line ${error.line}: the file is not JSON: ${error.reason}` : "the file is not JSON" };
  }
  try {
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) fail([], "the file is not a Zandrel data file");
    const file = parsed as Record<string, unknown>;
    if (file.format !== dataFileFormat) fail(["format"], `${show(file.format)} is not a Zandrel data file`);
    if (!Number.isSafeInteger(file.version) || (file.version as number) < 1) fail(["version"], `${show(file.version)} is not a version`);
    if ((file.version as number) > dataFileVersion) fail(["version"], `version ${file.version as number} is newer than this Zandrel reads (${dataFileVersion})`);
    const tables = file.tables;
    if (typeof tables !== "object" || tables === null || Array.isArray(tables)) fail(["tables"], tables === undefined ? "is missing" : `${show(tables)} is not a set of tables`);
    const data = Object.fromEntries(dataTables.map((table) => [table, recordsOf(table, (tables as Record<string, unknown>)[table])])) as unknown as DataRecords;
    checkReferences(data);
    return { ok: true, data, counts: countsOf(data) };
  } catch (error) {
    if (!(error instanceof Problem)) throw error;
    const place = placeOf(error.path);
    return { ok: false, message: `line ${lineOf(text, error.path)}: ${place ? `${place}: ` : ""}${error.reason}` };
  }
}
