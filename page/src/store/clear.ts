import { db } from "./db";

/**
 * Empties every table but the settings, one after another in this order, and the outbox last:
 * what waited for the companion server referred to records that are gone.
 */
export async function clearAllLocalData(): Promise<void> {
  for (const table of [db.tasks, db.projects, db.sessions, db.notifications, db.activityLogs, db.outbox]) await table.clear();
}
