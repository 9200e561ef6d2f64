import { db } from "./db";
import type { ActivityEntityType, Id } from "./types";

export interface ActivityDetails {
  detail?: string;
  entityType?: ActivityEntityType;
  entityId?: Id;
}

/** Adds an entry stamped now. Most callers do not wait; a failure never undoes what it records. */
export async function logActivity(action: string, title: string, details: ActivityDetails = {}): Promise<Id> {
  return (await db.activityLogs.add({ action, title, ...details, createdAt: new Date() })) as Id;
}

export async function clearActivityLogs(): Promise<void> {
  await db.activityLogs.clear();
}
