// Clearing all data, and replacing it (demo data), on both sides. The local tables change in one
// transaction with the queued clear request; the request names an origin that the server's
// `data_cleared` event carries back, so the window tells its own clear from another tool's.
// Until that echo arrives, records the stream delivers were sent before the clear and are not
// stored: they would bring back what the user just cleared.
import type { Table } from "dexie";
import { db } from "../store/db";
import type { Id, Stored } from "../store/types";
import { withOutbox } from "./outbox";
import { clearDataPath, sendClearData, sendProjectCreation, sendSessionCreation, sendTaskCreation } from "./write-through";

/** Origins of clears this page queued or found queued. */
const own = new Set<string>();
/** Of those, the ones whose echo has not arrived yet. */
const awaitingEcho = new Set<string>();

/** Whether the stream may still deliver records from before a clear of ours. */
export const beforeOwnClear = () => awaitingEcho.size > 0;

/** True for the echo of a clear of ours, which then stops holding records back. */
export function isOwnClear(origin: unknown): boolean {
  if (typeof origin !== "string" || !own.has(origin)) return false;
  awaitingEcho.delete(origin);
  return true;
}

/** Once a snapshot has been merged with nothing waiting, the stream's records are current again. */
export function caughtUpWithClears(): void {
  awaitingEcho.clear();
}

/** Takes up the clears still queued from an earlier run of the page; done before the stream opens. */
export async function followQueuedClears(): Promise<void> {
  for (const entry of await db.outbox.filter((e) => e.path === clearDataPath).toArray()) {
    const origin = (entry.body as { origin?: unknown } | undefined)?.origin;
    if (typeof origin === "string") {
      own.add(origin);
      awaitingEcho.add(origin);
    }
  }
}

/** For tests: a fresh page's memory. */
export function forgetClears(): void {
  own.clear();
  awaitingEcho.clear();
}

function newOrigin(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return `w-${Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("")}`;
}

/**
 * Empties the three synced tables (and `alsoCleared`) and queues the clear, in the transaction
 * `work` runs in. Changes still waiting for the removed records are dropped: the clear supersedes
 * them.
 */
async function clearEverywhere(alsoCleared: Table[], work: () => Promise<void>): Promise<void> {
  const origin = newOrigin();
  // Marked before the transaction: an event handled while it runs must already be held back.
  own.add(origin);
  awaitingEcho.add(origin);
  try {
    // What was imported from other tools goes with the records it became: ids may be given again.
    const cleared = [db.tasks, db.projects, db.sessions, db.importSources, ...alsoCleared];
    await withOutbox(cleared, async () => {
      await db.outbox.filter((entry) => entry.table !== undefined).delete();
      for (const table of cleared) await table.clear();
      await sendClearData(origin);
      await work();
    });
  } catch (error) {
    awaitingEcho.delete(origin);
    throw error;
  }
}

/** Deletes every task, project, session, notification and activity entry here and on the server. */
export function clearAllData(): Promise<void> {
  return clearEverywhere([db.notifications, db.activityLogs], async () => undefined);
}

/**
 * Replaces the tasks, projects and sessions on both sides with what `fill` adds: all of it or,
 * when anything fails, nothing. Of the tables kept here only, those in `alsoReplaced` are emptied
 * for `fill` too; the others stay.
 */
export function replaceAllData(fill: () => Promise<void>, alsoReplaced: Table[] = []): Promise<void> {
  return clearEverywhere(alsoReplaced, async () => {
    await fill();
    const all = <T>(table: Table<T>) => table.toArray() as Promise<Stored<T & { id?: Id }>[]>;
    for (const project of await all(db.projects)) await sendProjectCreation(project);
    for (const task of await all(db.tasks)) await sendTaskCreation(task);
    for (const session of await all(db.sessions)) await sendSessionCreation(session);
  });
}
