// Time kept by every write to the sessions and the tasks, in the same transaction: each task's
// closed total and open sessions (`sessionTotals`), the closed total of each project and of all
// sessions (`timeTotals`), and each day's (`dayTotals`, see day-totals.ts). Statistics, cards,
// project totals, the timer bar and the analytics read these rows instead of every session. They
// are derived: `rebuildSessionTotals` recomputes them.
import Dexie, { type Transaction, type DBCore, type DBCoreMutateRequest, type DBCoreMutateResponse, type DBCoreTable, type DBCoreTransaction, type Middleware } from "dexie";
import type { ZandrelDB } from "./db";
import { accountSession, currentZone, dayOf, dayTotalsOf, dayTotalsTable, emptyDay, zoneKey, zoneRow, type DayTotal, type DayZone } from "./day-totals";
import { dateTime } from "../time/format";
import { noTime, type RunningTotal } from "../time/running-total";
import type { Id, Session, Stored, Task } from "./types";

export const sessionTotalsTable = "sessionTotals";
export const timeTotalsTable = "timeTotals";

export interface OpenSession {
  id: Id;
  start: Date;
}

export interface SessionTotal {
  taskId: Id;
  /** Milliseconds of the closed sessions. */
  closed: number;
  /** How many sessions the task has, open ones included. */
  count: number;
  /** The open sessions in id order; only while one runs, and then `running` is 1 (for its index). */
  open?: OpenSession[];
  running?: 1;
}

/** What a closed session adds to its task's total: nothing when a date is unreadable. */
function closedLength(session: Session): number {
  const length = dateTime(session.end) - dateTime(session.start);
  return Number.isFinite(length) ? length : 0;
}

// Sessions whose task id cannot be a key count for no task (no other write lets one in).
const countable = (session: Session | undefined): session is Stored<Session> =>
  session !== undefined && typeof session.taskId === "number" && !Number.isNaN(session.taskId);

function emptyTotal(taskId: Id): SessionTotal {
  return { taskId, closed: 0, count: 0 };
}

function addSession(row: SessionTotal, session: Stored<Session>) {
  row.count++;
  if (session.end !== undefined) row.closed += closedLength(session);
  else row.open = [...(row.open ?? []), { id: session.id, start: session.start }].sort((a, b) => a.id - b.id);
}

function removeSession(row: SessionTotal, session: Stored<Session>) {
  row.count--;
  if (session.end !== undefined) row.closed -= closedLength(session);
  else row.open = row.open?.filter((o) => o.id !== session.id);
}

/** The row as stored: the index marker follows the open list, which is left out when empty. */
function settled(row: SessionTotal): SessionTotal {
  const { open, running: _, ...rest } = row;
  return open?.length ? { ...rest, open, running: 1 } : rest;
}

/** The rows of every task that has sessions, computed from the sessions themselves. */
export function totalsOf(sessions: readonly Session[]): SessionTotal[] {
  const rows = new Map<Id, SessionTotal>();
  for (const session of sessions) {
    if (!countable(session)) continue;
    let row = rows.get(session.taskId);
    if (!row) rows.set(session.taskId, (row = emptyTotal(session.taskId)));
    addSession(row, session);
  }
  return [...rows.values()].map(settled);
}

/** A task's row as `RunningTime` shows it; no row is no time. */
export function runningTotalOf(row: SessionTotal | undefined): RunningTotal {
  if (!row) return noTime;
  const openStarts = (row.open ?? []).map((o) => dateTime(o.start)).filter(Number.isFinite);
  return { closed: row.closed, openStarts };
}

/** The key of the row that totals every session, whatever its task. */
export const allSessions = "all";

/**
 * Time by project, and of all sessions: closed milliseconds and how many sessions (open ones
 * included) belong to tasks that exist with the project `key`, or to any task for `allSessions`.
 */
export interface TimeTotal {
  key: Id | typeof allSessions;
  closed: number;
  count: number;
}

const projectOf = (task: Task | undefined): Id | undefined =>
  typeof task?.projectId === "number" && !Number.isNaN(task.projectId) ? task.projectId : undefined;

/** The time rows, computed from the task rows and the tasks. */
export function timeTotalsOf(rows: readonly SessionTotal[], tasks: readonly Stored<Task>[]): TimeTotal[] {
  const projectOfTask = new Map(tasks.map((t) => [t.id, projectOf(t)]));
  const totals = new Map<TimeTotal["key"], TimeTotal>();
  const add = (key: TimeTotal["key"], row: SessionTotal) => {
    const total = totals.get(key) ?? { key, closed: 0, count: 0 };
    total.closed += row.closed;
    total.count += row.count;
    totals.set(key, total);
  };
  for (const row of rows) {
    add(allSessions, row);
    const project = projectOfTask.get(row.taskId);
    if (project !== undefined) add(project, row);
  }
  return [...totals.values()];
}

const anyKey = 3; // DBCoreRangeType.Any: the request covers the whole table

/** A record of the sessions or the tasks. */
type Keyed = { id?: Id };

/** Records in `table` before a write replaces or removes them, position for position. */
async function recordsBefore(table: DBCoreTable, req: DBCoreMutateRequest): Promise<(Keyed | undefined)[]> {
  const { trans } = req;
  switch (req.type) {
    case "add":
      return [];
    case "put": {
      const keys = req.keys ?? req.values.map((v: Keyed) => v.id);
      const known = keys.filter((k) => k !== undefined);
      const found = known.length ? await table.getMany({ trans, keys: known }) : [];
      let next = 0;
      return keys.map((k) => (k === undefined ? undefined : found[next++]));
    }
    case "delete":
      return table.getMany({ trans, keys: req.keys });
    case "deleteRange":
      return (await table.query({ trans, values: true, query: { index: table.schema.primaryKey, range: req.range } })).result;
  }
}

/** The records a finished write stored, position for position; none where it failed. */
function recordsAfter(req: DBCoreMutateRequest, res: DBCoreMutateResponse): (Keyed | undefined)[] {
  if (req.type !== "add" && req.type !== "put") return [];
  return req.values.map((value: Keyed, i) => (res.failures[i] ? undefined : { ...value, id: res.results?.[i] ?? value.id }));
}

/** Closed time and sessions that moved, by the key of the time row they move into or out of. */
type Deltas = Map<TimeTotal["key"], { closed: number; count: number }>;

function addDelta(deltas: Deltas, key: TimeTotal["key"] | undefined, closed: number, count: number) {
  if (key === undefined || (closed === 0 && count === 0)) return;
  const delta = deltas.get(key) ?? { closed: 0, count: 0 };
  delta.closed += closed;
  delta.count += count;
  deltas.set(key, delta);
}

/** Puts the rows that still count a session and deletes those that count none. */
async function storeRows<Row extends { count: number }>(table: DBCoreTable, trans: DBCoreTransaction, rows: Row[], keyOf: (row: Row) => unknown) {
  const kept = rows.filter((row) => row.count > 0);
  const emptied = rows.filter((row) => row.count <= 0).map(keyOf);
  if (kept.length) await table.mutate({ trans, type: "put", values: kept });
  if (emptied.length) await table.mutate({ trans, type: "delete", keys: emptied });
}

async function applyDeltas(times: DBCoreTable, trans: DBCoreTransaction, deltas: Deltas) {
  if (deltas.size === 0) return;
  const keys = [...deltas.keys()];
  const found = (await times.getMany({ trans, keys })) as (TimeTotal | undefined)[];
  const rows = keys.map((key, i) => {
    const delta = deltas.get(key)!;
    const row = found[i] ?? { key, closed: 0, count: 0 };
    return { key, closed: row.closed + delta.closed, count: row.count + delta.count };
  });
  await storeRows(times, trans, rows, (row) => row.key);
}

interface Kept {
  tasks: DBCoreTable;
  totals: DBCoreTable;
  times: DBCoreTable;
  days: DBCoreTable;
}

/** How the kept rows follow one table's writes: records that went and records that were stored, and the whole table cleared. */
interface Follower<R> {
  changed(kept: Kept, trans: DBCoreTransaction, gone: R[], stored: R[]): Promise<void>;
  cleared(kept: Kept, trans: DBCoreTransaction): Promise<unknown>;
}

/** Applies sessions that went and sessions that were stored to the rows of their days, whatever their task. */
async function daysChanged(days: DBCoreTable, trans: DBCoreTransaction, gone: Session[], stored: Session[]) {
  const keys = [...new Set([...gone, ...stored].map(dayOf))];
  if (keys.length === 0) return;
  const found = (await days.getMany({ trans, keys })) as (DayTotal | undefined)[];
  const rows = new Map(keys.map((day, i) => [day, found[i] ? { ...found[i], lengths: [...found[i].lengths] } : emptyDay(day)]));
  for (const session of gone) accountSession(rows.get(dayOf(session))!, session, -1);
  for (const session of stored) accountSession(rows.get(dayOf(session))!, session, 1);
  await storeRows(days, trans, [...rows.values()], (row) => row.day);
}

/** Applies sessions that went and sessions that were stored to their days, their tasks' rows and the time rows. */
async function sessionsChanged(kept: Kept, trans: DBCoreTransaction, gone: Session[], stored: Session[]) {
  await daysChanged(kept.days, trans, gone, stored);
  await taskRowsChanged(kept, trans, gone, stored);
}

async function taskRowsChanged({ tasks, totals, times }: Kept, trans: DBCoreTransaction, gone: Session[], stored: Session[]) {
  const before = gone.filter(countable);
  const after = stored.filter(countable);
  const taskIds = [...new Set([...before, ...after].map((s) => s.taskId))];
  if (taskIds.length === 0) return;
  const [found, owners] = (await Promise.all([totals.getMany({ trans, keys: taskIds }), tasks.getMany({ trans, keys: taskIds })])) as [
    (SessionTotal | undefined)[],
    (Task | undefined)[],
  ];
  const rows = new Map(taskIds.map((id, i) => [id, { ...(found[i] ?? emptyTotal(id)) }]));
  for (const session of before) removeSession(rows.get(session.taskId)!, session);
  for (const session of after) addSession(rows.get(session.taskId)!, session);
  const deltas: Deltas = new Map();
  taskIds.forEach((id, i) => {
    const row = rows.get(id)!;
    const closed = row.closed - (found[i]?.closed ?? 0);
    const count = row.count - (found[i]?.count ?? 0);
    addDelta(deltas, allSessions, closed, count);
    addDelta(deltas, projectOf(owners[i]), closed, count);
  });
  await storeRows(totals, trans, [...rows.values()].map(settled), (row) => row.taskId);
  await applyDeltas(times, trans, deltas);
}

/** Moves the time of tasks whose project changed (created and deleted tasks included) between the project rows. */
async function tasksChanged({ totals, times }: Kept, trans: DBCoreTransaction, gone: Task[], stored: Task[]) {
  const moves = new Map<Id, { from?: Id; to?: Id }>();
  for (const task of gone) if (typeof task.id === "number") moves.set(task.id, { from: projectOf(task) });
  for (const task of stored) if (typeof task.id === "number") moves.set(task.id, { ...moves.get(task.id), to: projectOf(task) });
  const moved = [...moves].filter(([, { from, to }]) => from !== to);
  if (moved.length === 0) return;
  const found = (await totals.getMany({ trans, keys: moved.map(([id]) => id) })) as (SessionTotal | undefined)[];
  const deltas: Deltas = new Map();
  moved.forEach(([, { from, to }], i) => {
    const row = found[i];
    if (!row) return;
    addDelta(deltas, from, -row.closed, -row.count);
    addDelta(deltas, to, row.closed, row.count);
  });
  await applyDeltas(times, trans, deltas);
}

// The whole table, as Dexie's own clear names it.
const everyKey = { type: anyKey, lower: -Infinity, lowerOpen: false, upper: [[]], upperOpen: false } as const;
const everyNumber = { type: 2, lower: -Infinity, upper: Infinity, lowerOpen: false, upperOpen: false } as const; // DBCoreRangeType.Range

const followers: Record<"sessions" | "tasks", Follower<never>> = {
  sessions: {
    changed: sessionsChanged,
    // No session left: no time anywhere, and no day to keep in another zone's calendar.
    cleared: ({ totals, times, days }, trans) =>
      Promise.all([
        totals.mutate({ trans, type: "deleteRange", range: everyKey }),
        times.mutate({ trans, type: "deleteRange", range: everyKey }),
        days.mutate({ trans, type: "deleteRange", range: everyKey }).then(() => days.mutate({ trans, type: "put", values: [zoneRow()] })),
      ]),
  },
  tasks: {
    changed: tasksChanged,
    // No task left: no project has time; the sessions keep theirs.
    cleared: ({ times }, trans) => times.mutate({ trans, type: "deleteRange", range: everyNumber }),
  },
};

// Dexie keeps the caller's transaction in a zone that our own awaits leave; the layers below read
// it when they are called, so each call goes back into the caller's zone.
interface Zones {
  PSD: unknown;
  usePSD<T>(zone: unknown, call: () => T): T;
}
const zones = Dexie.Promise as unknown as Zones;

/** `table` with each call made in `zone`. */
function inZone(table: DBCoreTable, zone: unknown): DBCoreTable {
  return {
    ...table,
    getMany: (req) => zones.usePSD(zone, () => table.getMany(req)),
    query: (req) => zones.usePSD(zone, () => table.query(req)),
    mutate: (req) => zones.usePSD(zone, () => table.mutate(req)),
  };
}

// Two writes in flight in one transaction would each read the same rows and the second would
// overwrite the first's change; each waits for the one before it, whichever table object made it.
const queues = new WeakMap<DBCoreTransaction, Promise<unknown>>();

/**
 * `down` (the sessions or the tasks) with every write also applied to the kept rows, in the same
 * transaction, one write after the other.
 */
function keptWith(down: DBCoreTable, kept: Kept, follower: Follower<never>): DBCoreTable {
  const write = async (req: DBCoreMutateRequest, zone: unknown): Promise<DBCoreMutateResponse> => {
    const table = inZone(down, zone);
    const rows = { tasks: inZone(kept.tasks, zone), totals: inZone(kept.totals, zone), times: inZone(kept.times, zone), days: inZone(kept.days, zone) };
    const { trans } = req;
    if (req.type === "deleteRange" && req.range.type === anyKey) {
      const res = await table.mutate(req);
      await follower.cleared(rows, trans);
      return res;
    }
    const before = await recordsBefore(table, req);
    const res = await table.mutate(req);
    const gone = before.filter((record, i) => record !== undefined && !res.failures[i]);
    await follower.changed(rows, trans, gone as never[], recordsAfter(req, res).filter((r) => r !== undefined) as never[]);
    return res;
  };
  return {
    ...down,
    mutate(req) {
      const zone = zones.PSD;
      const run = (queues.get(req.trans) ?? Promise.resolve()).then(() => write(req, zone));
      queues.set(
        req.trans,
        run.catch(() => undefined),
      );
      return run;
    },
  };
}

/** Keeps `sessionTotals`, `timeTotals` and `dayTotals` with every write to `sessions` and `tasks`, whoever makes it. */
export const sessionTotalsMiddleware: Middleware<DBCore> = {
  stack: "dbcore",
  name: "SessionTotals",
  create(down) {
    return {
      ...down,
      transaction(stores, mode, options) {
        if (mode !== "readwrite" || !(stores.includes("sessions") || stores.includes("tasks"))) return down.transaction(stores, mode, options);
        // A write to the sessions also reads the tasks (for their projects).
        const needed = ["tasks", sessionTotalsTable, timeTotalsTable, dayTotalsTable].filter((name) => !stores.includes(name));
        return down.transaction([...stores, ...needed], mode, options);
      },
      table(name) {
        const table = down.table(name);
        // While a database from before the totals is upgraded, its schema has no totals yet; the
        // upgrades that add them compute them.
        const keeps = [timeTotalsTable, dayTotalsTable].every((kept) => down.schema.tables.some((t) => t.name === kept));
        if ((name !== "sessions" && name !== "tasks") || !keeps) return table;
        const kept = { tasks: down.table("tasks"), totals: down.table(sessionTotalsTable), times: down.table(timeTotalsTable), days: down.table(dayTotalsTable) };
        return keptWith(table, kept, followers[name]);
      },
    };
  },
};

type Source = Pick<Transaction, "table">;

/**
 * Computes the task and time rows from the sessions and the tasks of `source` (a database, or the
 * transaction of an upgrade) in place of the rows it has.
 */
export async function computeKeptTotals(source: Source, read?: Session[]): Promise<void> {
  const [sessions, tasks] = await Promise.all([read ?? source.table<Session>("sessions").toArray(), source.table<Stored<Task>>("tasks").toArray()]);
  const rows = totalsOf(sessions);
  const [totals, times] = [source.table<SessionTotal>(sessionTotalsTable), source.table<TimeTotal>(timeTotalsTable)];
  await Promise.all([totals.clear(), times.clear()]);
  await totals.bulkPut(rows);
  await times.bulkPut(timeTotalsOf(rows, tasks));
}

/** Computes the day rows from the sessions of `source` in place of the rows it has, in the calendar of the present zone. */
export async function computeDayTotals(source: Source, read?: Session[]): Promise<void> {
  const sessions = read ?? (await source.table<Session>("sessions").toArray());
  const days = source.table<DayTotal | DayZone>(dayTotalsTable);
  await days.clear();
  await days.bulkPut([...dayTotalsOf(sessions), zoneRow()]);
}

/** Recomputes every kept row from the sessions and the tasks, in one transaction. */
export function rebuildSessionTotals(database: ZandrelDB): Promise<void> {
  return database.transaction("rw", [database.sessions, database.tasks, database.sessionTotals, database.timeTotals, database.dayTotals], async () => {
    const sessions = await database.sessions.toArray();
    await computeKeptTotals(database, sessions);
    await computeDayTotals(database, sessions);
  });
}

/** Whether the day rows follow the calendar of the present zone (none recorded: they do not). */
export async function daysInZone(database: ZandrelDB): Promise<boolean> {
  const row = (await database.dayTotals.get(zoneKey)) as DayZone | undefined;
  return row?.zone === currentZone();
}

/**
 * Rebuilds the kept rows when they are gone while sessions exist (another program, or a test,
 * wrote the database and cleared them), or when the days follow another zone's calendar (the
 * computer moved); answers whether it had to. Three reads of one record each, so it can run
 * before the first screen's reads.
 */
export async function restoreMissingTotals(database: ZandrelDB): Promise<boolean> {
  const missing = await database.transaction("r", [database.sessions, database.timeTotals, database.dayTotals], async () => {
    const [all, inZone, anySession] = await Promise.all([database.timeTotals.get(allSessions), daysInZone(database), database.sessions.limit(1).primaryKeys()]);
    return (all === undefined || !inZone) && anySession.length > 0;
  });
  if (missing) await rebuildSessionTotals(database);
  return missing;
}

/**
 * Rebuilds the kept rows when they do not account for every session (records were written past
 * them); answers whether it had to. It counts the sessions, which takes a while with many.
 */
export async function repairSessionTotals(database: ZandrelDB): Promise<boolean> {
  const matches = await database.transaction("r", [database.sessions, database.timeTotals], async () => {
    const [sessions, all] = await Promise.all([database.sessions.count(), database.timeTotals.get(allSessions)]);
    return (all?.count ?? 0) === sessions;
  });
  if (matches) return false;
  await rebuildSessionTotals(database);
  return true;
}
