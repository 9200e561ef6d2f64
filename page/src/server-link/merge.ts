// Records from the companion server (events and the snapshot) merge into ZandrelDB; they never
// overwrite a record with changes still waiting in the outbox, never bring back a record deleted
// here, and a record that takes the id of one of ours still waiting to be created moves ours aside.
import { db } from "../store/db";
import type { Id, OutboxEntry, Project, Session, Stored, SyncedTable, Task } from "../store/types";
import { beforeOwnClear } from "./clearing";
import { deletedLocally } from "./outbox";
import { moveAside } from "./rekey";

type ServerRecord<T extends SyncedTable> = T extends "tasks" ? Stored<Task> : T extends "projects" ? Stored<Project> : Stored<Session>;

const tables = () => [db.tasks, db.projects, db.sessions, db.activityLogs, db.outbox];

/**
 * What the server's events changed while a snapshot was being read and stored. The snapshot was
 * taken before them: it must not undo them, and after a clear it is stale as a whole.
 */
export class EventsSince {
  readonly ids: Record<SyncedTable, Set<Id>> = { tasks: new Set(), projects: new Set(), sessions: new Set() };
  cleared = false;
  stop(): void {
    watching.delete(this);
  }
}
const watching = new Set<EventsSince>();

/** Starts recording the records that events change; `stop` ends it. */
export function watchEvents(): EventsSince {
  const since = new EventsSince();
  watching.add(since);
  return since;
}

// Recorded as an event arrives, before its transaction, so a snapshot's later transaction sees it.
function touched(table: SyncedTable, ids: Id[]): void {
  for (const since of watching) for (const id of ids) since.ids[table].add(id);
}

/** What the outbox holds for each record: whether anything waits, and the creation that waits. */
async function pendingOf(table: SyncedTable): Promise<{ any: Set<Id>; creations: Map<Id, OutboxEntry> }> {
  const any = new Set<Id>();
  const creations = new Map<Id, OutboxEntry>();
  await db.outbox
    .where("[table+recordId]")
    .between([table, -Infinity], [table, Infinity])
    .each((entry) => {
      any.add(entry.recordId!);
      if (entry.creation) creations.set(entry.recordId!, entry);
    });
  return { any, creations };
}

/** Whether a record from the server is the one our waiting creation describes (its answer is late). */
function isOurs(table: SyncedTable, record: ServerRecord<SyncedTable>, creation: OutboxEntry): boolean {
  const body = creation.body as Record<string, unknown>;
  const time = (value: unknown) => (value instanceof Date ? value.getTime() : new Date(value as string).getTime());
  if (table === "sessions") {
    const session = record as Stored<Session>;
    return body.taskId === session.taskId && time(body.start) === session.start.getTime();
  }
  if (table === "projects") return time(body.createdAt) === (record as Stored<Project>).createdAt.getTime() && body.name === (record as Stored<Project>).name;
  return time(body.createdAt) === (record as Stored<Task>).createdAt.getTime() && body.title === (record as Stored<Task>).title;
}

/**
 * Puts the server's records of one table, in one transaction, by the merge rules. Returns how many
 * were stored.
 */
export function putFromServer<T extends SyncedTable>(table: T, records: ServerRecord<T>[]): Promise<number> {
  // Decided as the event arrives: a later event may be the echo of our clear.
  if (records.length === 0 || beforeOwnClear()) return Promise.resolve(0);
  touched(table, records.map((record) => record.id));
  return db.transaction("rw", tables(), async () => {
    const pending = await pendingOf(table);
    const stored: ServerRecord<T>[] = [];
    for (const record of records) {
      if (deletedLocally(table, record.id)) continue;
      const creation = pending.creations.get(record.id);
      if (creation) {
        if (isOurs(table, record, creation)) continue;
        await moveAside(table, record.id, record.id + 1);
      } else if (pending.any.has(record.id)) continue;
      stored.push(record);
    }
    await (db[table] as unknown as { bulkPut(r: unknown[]): Promise<unknown> }).bulkPut(stored);
    return stored.length;
  });
}

/** Changes named fields of an existing record unless it has changes waiting here. */
export function updateFromServer(table: SyncedTable, id: Id, change: Partial<Task> & Partial<Session>): Promise<unknown> {
  if (beforeOwnClear()) return Promise.resolve();
  touched(table, [id]);
  return db.transaction("rw", tables(), async () => {
    if ((await pendingOf(table)).any.has(id)) return;
    await (db[table] as unknown as { update(id: Id, c: object): Promise<number> }).update(id, change);
  });
}

/** Deletes a record the server deleted, unless the id still belongs to our record waiting to be created. */
export function deleteFromServer(table: SyncedTable, id: Id): Promise<unknown> {
  touched(table, [id]);
  return db.transaction("rw", tables(), async () => {
    if ((await pendingOf(table)).creations.has(id)) return;
    await db[table].delete(id);
  });
}

/**
 * Another tool cleared the server: every task, project and session goes here too, except ours
 * still waiting to be created (the server receives them after its clear), and so do the
 * notifications and activity entries. Settings and the outbox stay.
 */
export function clearFromServer(): Promise<unknown> {
  for (const since of watching) since.cleared = true;
  return db.transaction("rw", [...tables(), db.notifications], async () => {
    for (const table of ["tasks", "projects", "sessions"] as const) {
      const waiting = (await pendingOf(table)).creations;
      await db[table].filter((record) => !waiting.has(record.id!)).delete();
    }
    await db.notifications.clear();
    await db.activityLogs.clear();
  });
}
