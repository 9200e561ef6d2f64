// Each task's time, kept by every write to the sessions in the same transaction: the total of its
// closed sessions and its open ones. Statistics, cards, project totals and the timer bar read these
// rows instead of every session. They are derived: `rebuildSessionTotals` recomputes them.
import Dexie, { type DBCore, type DBCoreMutateRequest, type DBCoreMutateResponse, type DBCoreTable, type DBCoreTransaction, type Middleware } from "dexie";
import type { ZandrelDB } from "./db";
import { dateTime } from "../engine/format";
import type { RunningTotal } from "../hooks/clock";
import type { Id, Session, Stored } from "./types";

export const sessionTotalsTable = "sessionTotals";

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

/** A row as `RunningTime` shows it; no row is no time. */
export function runningTotalOf(row: SessionTotal | undefined): RunningTotal {
  if (!row) return { closed: 0, openStarts: [] };
  const openStarts = (row.open ?? []).map((o) => dateTime(o.start)).filter(Number.isFinite);
  return { closed: row.closed, openStarts };
}

const anyKey = 3; // DBCoreRangeType.Any: the request covers the whole table

/** Records in `table` before a write replaces or removes them, position for position. */
async function recordsBefore(table: DBCoreTable, req: DBCoreMutateRequest): Promise<(Session | undefined)[]> {
  const { trans } = req;
  switch (req.type) {
    case "add":
      return [];
    case "put": {
      const keys = req.keys ?? req.values.map((v: Session) => v.id);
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

/** The sessions a finished write stored, position for position; none where it failed. */
function recordsAfter(req: DBCoreMutateRequest, res: DBCoreMutateResponse): (Session | undefined)[] {
  if (req.type !== "add" && req.type !== "put") return [];
  return req.values.map((value: Session, i) => (res.failures[i] ? undefined : { ...value, id: res.results?.[i] ?? value.id }));
}

async function updateTotals(totals: DBCoreTable, trans: DBCoreTransaction, gone: Session[], stored: Session[]) {
  const before = gone.filter(countable);
  const after = stored.filter(countable);
  const taskIds = [...new Set([...before, ...after].map((s) => s.taskId))];
  if (taskIds.length === 0) return;
  const found = (await totals.getMany({ trans, keys: taskIds })) as (SessionTotal | undefined)[];
  const rows = new Map(taskIds.map((id, i) => [id, { ...(found[i] ?? emptyTotal(id)) }]));
  for (const session of before) removeSession(rows.get(session.taskId)!, session);
  for (const session of after) addSession(rows.get(session.taskId)!, session);
  const kept = [...rows.values()].filter((row) => row.count > 0).map(settled);
  const emptied = [...rows.values()].filter((row) => row.count <= 0).map((row) => row.taskId);
  if (kept.length) await totals.mutate({ trans, type: "put", values: kept });
  if (emptied.length) await totals.mutate({ trans, type: "delete", keys: emptied });
}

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

/** The sessions table with every write also applied to the totals, one write after the other. */
function sessionsWithTotals(down: DBCoreTable, downTotals: DBCoreTable): DBCoreTable {
  const write = async (req: DBCoreMutateRequest, zone: unknown): Promise<DBCoreMutateResponse> => {
    const sessions = inZone(down, zone);
    const totals = inZone(downTotals, zone);
    if (req.type === "deleteRange" && req.range.type === anyKey) {
      const res = await sessions.mutate(req);
      await totals.mutate({ trans: req.trans, type: "deleteRange", range: req.range });
      return res;
    }
    const before = await recordsBefore(sessions, req);
    const res = await sessions.mutate(req);
    const gone = before.filter((session, i) => session !== undefined && !res.failures[i]) as Session[];
    await updateTotals(totals, req.trans, gone, recordsAfter(req, res).filter((s) => s !== undefined));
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

/** Keeps `sessionTotals` with every write to `sessions`, whoever makes it. */
export const sessionTotalsMiddleware: Middleware<DBCore> = {
  stack: "dbcore",
  name: "SessionTotals",
  create(down) {
    return {
      ...down,
      transaction(stores, mode, options) {
        const widened = mode === "readwrite" && stores.includes("sessions") && !stores.includes(sessionTotalsTable);
        return down.transaction(widened ? [...stores, sessionTotalsTable] : stores, mode, options);
      },
      table(name) {
        const table = down.table(name);
        // While a database from before the totals is upgraded, its schema has no totals yet; the
        // upgrade that adds them computes them from the sessions.
        const kept = name === "sessions" && down.schema.tables.some((t) => t.name === sessionTotalsTable);
        return kept ? sessionsWithTotals(table, down.table(sessionTotalsTable)) : table;
      },
    };
  },
};

/** Recomputes every row from the sessions, in one transaction. */
export function rebuildSessionTotals(database: ZandrelDB): Promise<void> {
  return database.transaction("rw", database.sessions, database.sessionTotals, async () => {
    const rows = totalsOf(await database.sessions.toArray());
    await database.sessionTotals.clear();
    await database.sessionTotals.bulkPut(rows);
  });
}

/**
 * Rebuilds the rows when they do not account for every session (they were lost, or sessions were
 * written without them); answers whether it had to.
 */
export async function repairSessionTotals(database: ZandrelDB): Promise<boolean> {
  const matches = await database.transaction("r", database.sessions, database.sessionTotals, async () => {
    const [sessions, rows] = await Promise.all([database.sessions.count(), database.sessionTotals.toArray()]);
    return rows.reduce((sum, row) => sum + row.count, 0) === sessions;
  });
  if (matches) return false;
  await rebuildSessionTotals(database);
  return true;
}
