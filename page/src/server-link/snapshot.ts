import type { Table } from "dexie";
import { db, offeredAllKey } from "../store/db";
import type { Id, Stored, SyncedTable } from "../store/types";
import { serverBaseUrl } from "./base";
import { readObjectInSlices } from "./chunked-json";
import { caughtUpWithClears } from "./clearing";
import { checkCompanion } from "./companion-check";
import { deliverOutbox } from "./delivery";
import { type EventsSince, watchEvents } from "./merge";
import { activityFromServer, isRecord, projectFromServer, sessionFromServer, taskFromServer } from "./mappings";
import { deletedLocally, queuedChanges } from "./outbox";
import { sendProjectCreation, sendSessionCreation, sendTaskCreation } from "./write-through";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Records per database read: each one is copied on the main thread as it arrives. */
const chunk = 250;
/** Ids per read of a table's keys. */
const keyChunk = 5000;
/** Records per database write: each one is copied on the main thread as it is queued. */
const writeChunk = 100;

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
    const ids = (await db[table].where(":id").above(after).limit(keyChunk).primaryKeys()) as Id[];
    if (ids.length === 0) return missing;
    for (const id of ids) if (!known.has(id)) missing.push(id);
    after = ids.at(-1)!;
  }
}

class ChangesWaiting extends Error {
  constructor() {
    super("changes of this window, or a clear, came in since the snapshot was asked for");
  }
}

class NotOurCompanion extends Error {
  constructor() {
    super("the program on the companion's port is not this window's companion");
  }
}

const creations = {
  tasks: sendTaskCreation,
  projects: sendProjectCreation,
  sessions: sendSessionCreation,
} as Record<SyncedTable, (record: Keyed) => Promise<void>>;

const lists = {
  tasks: { map: taskFromServer, kind: "task" },
  projects: { map: projectFromServer, kind: "project" },
  sessions: { map: sessionFromServer, kind: "session" },
  activityLogs: { map: activityFromServer, kind: "activity entry" },
} as Record<string, { map: (record: unknown) => Keyed; kind: string } | undefined>;

const isSynced = (key: string): key is SyncedTable => key === "tasks" || key === "projects" || key === "sessions";

/** The ids the server names as deleted, per table; anything malformed names nothing. */
function deletedIn(value: unknown): Record<SyncedTable, Set<Id>> {
  const named = isRecord(value) ? value : {};
  const ids = (list: unknown) => new Set(Array.isArray(list) ? list.filter((id): id is Id => Number.isSafeInteger(id)) : []);
  return { tasks: ids(named.tasks), projects: ids(named.projects), sessions: ids(named.sessions) };
}

/**
 * One snapshot, fetched when the outbox was empty and `queuedBefore` changes had been queued, stored
 * a batch at a time as it is read: a short transaction each, so the page stays responsive and
 * nothing read is held longer than its batch. A batch is stored only if nothing was queued since
 * (the server then holds every change of ours) and no event cleared the server; otherwise the
 * snapshot is stale and the merge stops. What is stored by then is the server's truth and stands.
 * Records deleted here, or changed by an event since the fetch, are left as they are.
 */
class SnapshotMerge {
  /** Every id the server holds, per table. */
  private readonly known: Record<SyncedTable, Set<Id>> = { tasks: new Set(), projects: new Set(), sessions: new Set() };

  constructor(
    private readonly queuedBefore: number,
    private readonly events: EventsSince,
  ) {}

  private async checkFresh(): Promise<void> {
    if (this.events.cleared || queuedChanges() !== this.queuedBefore || (await db.outbox.count()) > 0) throw new ChangesWaiting();
  }

  /** Stores one batch of the list named `key`; elements that are not records of its kind are skipped. */
  readonly take = async (key: string, elements: unknown[]): Promise<void> => {
    const list = lists[key];
    if (!list) return;
    const records: Keyed[] = [];
    for (const element of elements) {
      try {
        records.push(list.map(element));
      } catch (error) {
        console.warn(`[useSync] snapshot ${list.kind} skipped:`, error);
      }
    }
    if (!isSynced(key)) {
      return db.transaction("rw", [db.activityLogs, db.outbox], async () => {
        await this.checkFresh();
        for (let i = 0; i < records.length; i += writeChunk) await db.activityLogs.bulkPut(records.slice(i, i + writeChunk) as never[]);
      });
    }
    for (const record of records) this.known[key].add(record.id);
    const changedByEvent = this.events.ids[key];
    await db.transaction("rw", [db[key], db.outbox], async () => {
      await this.checkFresh();
      await putChanged(key, records.filter((r) => !deletedLocally(key, r.id) && !changedByEvent.has(r.id)));
    });
  };

  /**
   * After the last batch, in one transaction: a local record the server lacks was deleted there
   * when the server names its id as deleted (a tool deleted it while this window was not
   * listening), and goes here too. Otherwise the server never had it, and it is queued as a
   * creation; so is every record it lacks in a database from before changes were queued, until
   * its first merge.
   */
  finish(deleted: Record<SyncedTable, Set<Id>>): Promise<void> {
    return db.transaction("rw", [db.tasks, db.projects, db.sessions, db.outbox, db.syncState], async () => {
      await this.checkFresh();
      const offeredAll = (await db.syncState.get(offeredAllKey)) !== undefined;
      for (const table of ["tasks", "projects", "sessions"] as const) {
        const changedByEvent = this.events.ids[table];
        const missing = (await idsNotIn(table, this.known[table])).filter((id) => !changedByEvent.has(id));
        const deletedThere = (id: Id) => offeredAll && deleted[table].has(id);
        await db[table].bulkDelete(missing.filter(deletedThere));
        const neverThere = missing.filter((id) => !deletedThere(id));
        for (const record of await db[table].bulkGet(neverThere)) if (record) await creations[table](record as Keyed);
      }
      await db.syncState.put({ key: offeredAllKey, value: true });
    });
  }
}

/**
 * Merges the companion server's `/sync` into the local tables. Each try first lets the outbox
 * drain (the snapshot must not undo changes the server has not seen yet) and makes sure the server
 * is this window's companion; up to `tries` GETs: a non-success status is retried at once, an
 * error, waiting changes or another program on the port after `delay` ms. Never fails: answers
 * whether it merged.
 */
export async function pullSnapshot(port: number, tries = 5, delay = 1500): Promise<boolean> {
  const address = `${serverBaseUrl(port)}/sync`;
  for (let attempt = 1; attempt <= tries; attempt++) {
    const events = watchEvents();
    try {
      if ((await db.outbox.count()) > 0) {
        deliverOutbox();
        throw new ChangesWaiting();
      }
      // Another program's records are never taken.
      if ((await checkCompanion(port)) !== "ours") throw new NotOurCompanion();
      const merge = new SnapshotMerge(queuedChanges(), events);
      const response = await fetch(address);
      if (!response.ok) continue;
      const rest = await readObjectInSlices(response, merge.take);
      await merge.finish(deletedIn(rest.deleted));
      caughtUpWithClears();
      console.log("[useSync] initial sync complete");
      return true;
    } catch {
      if (attempt < tries) await sleep(delay);
    } finally {
      events.stop();
    }
  }
  console.log("[useSync] initial sync skipped — server not available");
  return false;
}
