import type { Table } from "dexie";
import { db, offeredAllKey } from "../store/db";
import type { Id, Stored, SyncedTable } from "../store/types";
import { serverBaseUrl } from "./base";
import { readObjectInSlices, yieldToMain } from "./chunked-json";
import { caughtUpWithClears } from "./clearing";
import { deliverOutbox } from "./delivery";
import { activityFromServer, isRecord, projectFromServer, sessionFromServer, taskFromServer } from "./mappings";
import { deletedLocally, queuedChanges } from "./outbox";
import { sendProjectCreation, sendSessionCreation, sendTaskCreation } from "./write-through";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Records handled between pauses for other work, and per database read. */
const chunk = 1000;
/** Records per database write: each one is copied on the main thread as it is queued. */
const writeChunk = 400;

/** Maps every element of a snapshot list; elements that are not records of their kind are skipped. */
async function mapList<T>(list: unknown, map: (record: unknown) => T, kind: string): Promise<T[]> {
  if (!Array.isArray(list)) return [];
  const mapped: T[] = [];
  for (let i = 0; i < list.length; i++) {
    try {
      mapped.push(map(list[i]));
    } catch (error) {
      console.warn(`[useSync] snapshot ${kind} skipped:`, error);
    }
    if (i % chunk === chunk - 1) await yieldToMain();
  }
  return mapped;
}

/** Whether two values are the same: dates by time, lists and records member by member. */
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a instanceof Date || b instanceof Date) return a instanceof Date && b instanceof Date && a.getTime() === b.getTime();
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!same(a[i], b[i])) return false;
    return true;
  }
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  // Without allocating: a snapshot compares hundreds of thousands of records.
  let count = 0;
  for (const key in a) {
    const value = (a as Record<string, unknown>)[key];
    if (value === undefined) continue;
    count++;
    if (!same(value, (b as Record<string, unknown>)[key])) return false;
  }
  for (const key in b) if ((b as Record<string, unknown>)[key] !== undefined) count--;
  return count === 0;
}

type Keyed = Stored<{ id?: Id }>;

/**
 * Puts the records that differ from the stored ones. Both are read a chunk at a time, by ranges of
 * ids, so that the main thread is free between requests (the transaction stays open while its
 * requests follow one another).
 */
async function putChanged(table: SyncedTable, records: Keyed[]): Promise<void> {
  const stored = db[table] as unknown as Table<Keyed, Id>;
  const sorted = [...records].sort((a, b) => a.id - b.id);
  for (let i = 0; i < sorted.length; i += chunk) {
    const slice = sorted.slice(i, i + chunk);
    const current = new Map<Id, Keyed>();
    for (const record of await stored.where(":id").between(slice[0]!.id, slice.at(-1)!.id, true, true).toArray()) current.set(record.id, record);
    const changed = slice.filter((record) => !same(record, current.get(record.id)));
    for (let j = 0; j < changed.length; j += writeChunk) await stored.bulkPut(changed.slice(j, j + writeChunk));
  }
}

/** The local ids of `table` that `known` lacks, read a chunk at a time. */
async function idsNotIn(table: SyncedTable, known: Set<Id>): Promise<Id[]> {
  const missing: Id[] = [];
  for (let after = -Infinity; ; ) {
    const ids = (await db[table].where(":id").above(after).limit(chunk * 5).primaryKeys()) as Id[];
    if (ids.length === 0) return missing;
    for (const id of ids) if (!known.has(id)) missing.push(id);
    after = ids.at(-1)!;
  }
}

class ChangesWaiting extends Error {
  constructor() {
    super("changes of this window still wait for the server");
  }
}

const creations = {
  tasks: sendTaskCreation,
  projects: sendProjectCreation,
  sessions: sendSessionCreation,
} as Record<SyncedTable, (record: Keyed) => Promise<void>>;

type Snapshot = Record<SyncedTable, Keyed[]> & { activityLogs: Keyed[]; deleted: Record<SyncedTable, Set<Id>> };

/** The ids the server names as deleted, per table; anything malformed names nothing. */
function deletedIn(value: unknown): Record<SyncedTable, Set<Id>> {
  const lists = isRecord(value) ? value : {};
  const ids = (list: unknown) => new Set(Array.isArray(list) ? list.filter((id): id is Id => Number.isSafeInteger(id)) : []);
  return { tasks: ids(lists.tasks), projects: ids(lists.projects), sessions: ids(lists.sessions) };
}

/**
 * Applies a snapshot fetched when the outbox was empty and `queuedBefore` changes had been queued.
 * In one transaction, and only if nothing was queued since: the server then holds every change of
 * ours, so its records are put (never one deleted here). A local record it lacks was deleted there
 * when the server names its id as deleted (a tool deleted it while this window was not listening):
 * it goes here too. Otherwise the server never had it, and it is queued as a creation; so is every
 * record it lacks in a database from before changes were queued, until its first merge.
 * Returns false when a change came in between; the snapshot is stale then.
 */
function applySnapshot(snapshot: Snapshot, queuedBefore: number): Promise<boolean> {
  return db.transaction("rw", [db.tasks, db.projects, db.sessions, db.activityLogs, db.outbox, db.syncState], async () => {
    if (queuedChanges() !== queuedBefore || (await db.outbox.count()) > 0) return false;
    const offeredAll = (await db.syncState.get(offeredAllKey)) !== undefined;
    for (const table of ["tasks", "projects", "sessions"] as const) {
      await putChanged(table, snapshot[table].filter((r) => !deletedLocally(table, r.id)));
      const known = new Set(snapshot[table].map((r) => r.id));
      const missing = await idsNotIn(table, known);
      const deletedThere = (id: Id) => offeredAll && snapshot.deleted[table].has(id);
      await db[table].bulkDelete(missing.filter(deletedThere));
      const neverThere = missing.filter((id) => !deletedThere(id));
      for (const record of await db[table].bulkGet(neverThere)) if (record) await creations[table](record as Keyed);
    }
    for (let i = 0; i < snapshot.activityLogs.length; i += chunk) await db.activityLogs.bulkPut(snapshot.activityLogs.slice(i, i + chunk) as never[]);
    await db.syncState.put({ key: offeredAllKey, value: true });
    return true;
  });
}

/**
 * Merges the companion server's `/sync` into the local tables. Each try first lets the outbox
 * drain (the snapshot must not undo changes the server has not seen yet); up to `tries` GETs: a
 * non-success status is retried at once, an error or waiting changes after `delay` ms. Never fails.
 */
export async function pullSnapshot(port: number, tries = 5, delay = 1500): Promise<void> {
  const address = `${serverBaseUrl(port)}/sync`;
  for (let attempt = 1; attempt <= tries; attempt++) {
    try {
      if ((await db.outbox.count()) > 0) {
        deliverOutbox();
        throw new ChangesWaiting();
      }
      const queuedBefore = queuedChanges();
      const response = await fetch(address);
      if (!response.ok) continue;
      const body = await readObjectInSlices(response);
      // Everything is mapped before anything is stored.
      const snapshot = {
        tasks: await mapList(body.tasks, taskFromServer, "task"),
        projects: await mapList(body.projects, projectFromServer, "project"),
        sessions: await mapList(body.sessions, sessionFromServer, "session"),
        activityLogs: await mapList(body.activityLogs, activityFromServer, "activity entry"),
        deleted: deletedIn(body.deleted),
      };
      if (!(await applySnapshot(snapshot, queuedBefore))) throw new ChangesWaiting();
      caughtUpWithClears();
      console.log("[useSync] initial sync complete");
      return;
    } catch {
      if (attempt < tries) await sleep(delay);
    }
  }
  console.log("[useSync] initial sync skipped — server not available");
}
