// What the activity log screen reads: the newest entries of one action or of all, how many there
// are in all, the actions present, and which of the entries' tasks and projects still exist.
import { db } from "../../store/db";
import { isRecordId } from "../../store/queries";
import type { ActivityLog, Id, Stored } from "../../store/types";

/** Entries loaded at first, and added by each "Show more". */
export const activityLoadSize = 100;

/** The filter's value that keeps every action. */
export const allActions = "all";

export interface ActivityWindow {
  /** The newest `limit` entries of the chosen action, newest first. */
  entries: Stored<ActivityLog>[];
  /** How many entries of the chosen action are stored. */
  total: number;
  /** The actions the log holds, in alphabetical order. */
  actions: string[];
  /** The entries' tasks and projects that still exist, as `entityPath` gives them. */
  linked: ReadonlySet<string>;
}

/** Where an entry's entity is shown: its task's or its project's screen. */
export function entityPath(entry: Pick<ActivityLog, "entityType" | "entityId">): string | undefined {
  if (!isRecordId(entry.entityId)) return undefined;
  if (entry.entityType === "task") return `/tasks/${entry.entityId}`;
  if (entry.entityType === "project") return `/projects/${entry.entityId}`;
  return undefined;
}

export async function activityWindow(action: string, limit: number): Promise<ActivityWindow> {
  const newest = db.activityLogs.orderBy("createdAt").reverse();
  const entries = (await (action === allActions ? newest : newest.filter((e) => e.action === action)).limit(limit).toArray()) as Stored<ActivityLog>[];
  const total = action === allActions ? await db.activityLogs.count() : await db.activityLogs.where("action").equals(action).count();
  const actions = (await db.activityLogs.orderBy("action").uniqueKeys()).map(String);
  const idsOf = (type: "task" | "project") => [...new Set(entries.filter((e) => e.entityType === type && isRecordId(e.entityId)).map((e) => e.entityId as Id))];
  const [taskIds, projectIds] = [idsOf("task"), idsOf("project")];
  const [tasks, projects] = await Promise.all([db.tasks.bulkGet(taskIds), db.projects.bulkGet(projectIds)]);
  const linked = new Set([
    ...taskIds.filter((_, i) => tasks[i]).map((id) => `/tasks/${id}`),
    ...projectIds.filter((_, i) => projects[i]).map((id) => `/projects/${id}`),
  ]);
  return { entries, total, actions, linked };
}
