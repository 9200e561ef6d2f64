// The durable outbox: every change for the companion server is recorded in the same transaction as
// the local write it describes, then delivered in order (delivery.ts). A change made while the
// server is down, starting or on another port is kept until the server answers it.
import type { Table } from "dexie";
import { afterCommit, db } from "../store/db";
import { deliverOutbox } from "./delivery";
import type { Id, OutboxEntry, SyncedTable } from "../store/types";

/** Changes queued during this page's life; a snapshot fetched before a change must not be applied after it. */
let queued = 0;
export const queuedChanges = () => queued;

/** Ids deleted here during this page's life: an event or snapshot never brings one back. */
const deletedHere: Record<SyncedTable, Set<Id>> = { tasks: new Set(), projects: new Set(), sessions: new Set() };
export const deletedLocally = (table: SyncedTable, id: Id) => deletedHere[table].has(id);

/** For tests: a fresh page's memory. */
export function forgetLocalChanges(): void {
  queued = 0;
  for (const ids of Object.values(deletedHere)) ids.clear();
}

/** A record deleted here and put back under its id (undo): events about it apply again once it is stored. */
export function restoredLocally(table: SyncedTable, id: Id): void {
  afterCommit(() => deletedHere[table].delete(id));
}

/** A record moved to a new id (rekey.ts) takes its local deletion along. */
export function renameDeleted(table: SyncedTable, from: Id, to: Id): void {
  if (deletedHere[table].delete(from)) deletedHere[table].add(to);
}

/**
 * Records one change. Inside a transaction that includes the outbox it joins that transaction
 * (so the change is kept exactly when the local write is); elsewhere it is a transaction of its own.
 */
export async function queueChange(entry: OutboxEntry): Promise<void> {
  await db.outbox.add(entry);
  queued++;
  if (entry.method === "DELETE" && entry.table && entry.recordId !== undefined) deletedHere[entry.table].add(entry.recordId);
  afterCommit(deliverOutbox);
}

/**
 * Runs `work` in one read-write transaction over `tables` and the outbox: the local writes and the
 * changes they queue are kept together, or neither is.
 */
export function withOutbox<T>(tables: Table[], work: () => Promise<T>): Promise<T> {
  return db.transaction("rw", [...tables, db.outbox], work);
}
