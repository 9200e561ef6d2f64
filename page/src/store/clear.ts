import { db } from "./db";

/** Empties every table but the settings, one after another in this order. */
export async function clearAllLocalData(): Promise<void> {
  for (const table of [db.tasks, db.projects, db.sessions, db.notifications, db.activityLogs]) await table.clear();
}
