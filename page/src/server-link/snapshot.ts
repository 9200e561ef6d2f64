import { db, offeredAllKey } from "../store/db";
import type { Id, Stored, SyncedTable } from "../store/types";
import { serverBaseUrl } from "./base";
import { deliverOutbox } from "./delivery";
import { activityFromServer, isRecord, projectFromServer, sessionFromServer, taskFromServer } from "./mappings";
import { deletedLocally, queuedChanges } from "./outbox";
import { sendProjectCreation, sendSessionCreation, sendTaskCreation } from "./write-through";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Maps every element of a snapshot list; elements that are not records of their kind are skipped. */
function mapList<T>(list: unknown, map: (record: unknown) => T, kind: string): T[] {
  if (!Array.isArray(list)) return [];
  const mapped: T[] = [];
  for (const record of list) {
    try {
      mapped.push(map(record));
    } catch (error) {
      console.warn(`[useSync] snapshot ${kind} skipped:`, error);
    }
  }
  return mapped;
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
} as Record<SyncedTable, (record: Stored<{ id?: Id }>) => Promise<void>>;

type Snapshot = Record<SyncedTable, Stored<{ id?: Id }>[]> & { activityLogs: Stored<{ id?: Id }>[]; deleted: Record<SyncedTable, Set<Id>> };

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
      const records = snapshot[table].filter((r) => !deletedLocally(table, r.id));
      const stored = db[table] as unknown as { bulkPut(records: unknown[]): Promise<unknown> };
      if (records.length) await stored.bulkPut(records);
      const known = new Set(snapshot[table].map((r) => r.id));
      const missing = ((await db[table].toCollection().primaryKeys()) as Id[]).filter((id) => !known.has(id));
      const deletedThere = (id: Id) => offeredAll && snapshot.deleted[table].has(id);
      await db[table].bulkDelete(missing.filter(deletedThere));
      const neverThere = missing.filter((id) => !deletedThere(id));
      for (const record of await db[table].bulkGet(neverThere)) if (record) await creations[table](record as Stored<{ id?: Id }>);
    }
    if (snapshot.activityLogs.length) await db.activityLogs.bulkPut(snapshot.activityLogs as never[]);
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
      const body: unknown = await response.json();
      if (!isRecord(body)) throw new Error("the snapshot is not a JSON object");
      // Everything is mapped before anything is stored.
      const snapshot = {
        tasks: mapList(body.tasks, taskFromServer, "task"),
        projects: mapList(body.projects, projectFromServer, "project"),
        sessions: mapList(body.sessions, sessionFromServer, "session"),
        activityLogs: mapList(body.activityLogs, activityFromServer, "activity entry"),
        deleted: deletedIn(body.deleted),
      };
      if (!(await applySnapshot(snapshot, queuedBefore))) throw new ChangesWaiting();
      console.log("[useSync] initial sync complete");
      return;
    } catch {
      if (attempt < tries) await sleep(delay);
    }
  }
  console.log("[useSync] initial sync skipped — server not available");
}
