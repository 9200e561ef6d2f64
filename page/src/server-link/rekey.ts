// When the companion server holds another record under an id that the window gave one of its own
// records, the server's record keeps the id (tools have seen it) and ours moves to a fresh id above
// both sides' ids, with everything that refers to it, in one transaction. The user sees the same
// record under a new number; nothing is lost.
import { db } from "../store/db";
import type { Id, OutboxEntry, SyncedTable } from "../store/types";
import { renameDeleted } from "./outbox";

/** Which body fields of queued changes refer to records of each table. */
const references: Record<SyncedTable, { field: string; list?: boolean }[]> = {
  tasks: [{ field: "taskId" }, { field: "dependencies", list: true }, { field: "nextOccurrenceId" }],
  projects: [{ field: "projectId" }],
  sessions: [],
};

/** A queued change with every mention of the moved record renamed. */
function renamed(entry: OutboxEntry, table: SyncedTable, from: Id, to: Id): OutboxEntry {
  const next = { ...entry };
  if (entry.table === table && entry.recordId === from) {
    next.recordId = to;
    next.path = entry.path.replace(new RegExp(`^/api/${table}/${from}$`), `/api/${table}/${to}`);
    if (entry.creation) next.body = { ...(entry.body as object), id: to };
  }
  if (next.body && typeof next.body === "object") {
    const body = { ...(next.body as Record<string, unknown>) };
    for (const { field, list } of references[table]) {
      if (list && Array.isArray(body[field])) body[field] = (body[field] as unknown[]).map((v) => (v === from ? to : v));
      else if (!list && body[field] === from) body[field] = to;
    }
    next.body = body;
  }
  return next;
}

/** Moves the record (present or already deleted here) and what refers to it; returns its new id. */
async function moveRecord(table: SyncedTable, from: Id, above: Id): Promise<Id> {
  const last = (await db[table].orderBy(":id").lastKey()) as Id | undefined;
  const to = Math.max((last ?? 0) + 1, above, from + 1);
  const record = await db[table].get(from);
  if (record) {
    await db[table].delete(from);
    await db[table].add({ ...record, id: to } as never);
  }
  if (table === "tasks") {
    await db.sessions.where("taskId").equals(from).modify({ taskId: to });
    await db.tasks
      .where("dependencies")
      .equals(from)
      .modify((task) => void (task.dependencies = task.dependencies.map((d) => (d === from ? to : d))));
    await db.tasks.filter((task) => task.nextOccurrenceId === from).modify({ nextOccurrenceId: to });
  }
  if (table === "projects") await db.tasks.where("projectId").equals(from).modify({ projectId: to });
  if (table !== "sessions") {
    const entityType = table === "tasks" ? "task" : "project";
    await db.activityLogs
      .where("entityType")
      .equals(entityType)
      .filter((e) => e.entityId === from)
      .modify({ entityId: to });
  }
  await db.outbox.toCollection().modify((entry, ref) => void (ref.value = renamed(entry, table, from, to)));
  renameDeleted(table, from, to);
  return to;
}

/**
 * Gives our record `from` of `table` a fresh id, at least `above` (the server's next free id).
 * With `creation` (the outbox entry that was refused) it moves only while that entry still names
 * `from`: an event may have moved the record already, and `from` may now hold the server's record.
 * Joins the caller's transaction when there is one over these tables.
 */
export function moveAside(table: SyncedTable, from: Id, above: Id, creation?: number): Promise<Id | undefined> {
  return db.transaction("rw", [db.tasks, db.projects, db.sessions, db.activityLogs, db.outbox], async () => {
    if (creation !== undefined && (await db.outbox.get(creation))?.recordId !== from) return undefined;
    return moveRecord(table, from, above);
  });
}
