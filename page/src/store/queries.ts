// The read functions that more than one screen holds live (through `useLive`).
import { dateTime } from "../engine/format";
import { db } from "./db";
import type { ActivityLog, AppNotification, Id, Project, Session, Stored, Task, TaskStatus } from "./types";

export interface TaskFilter {
  status?: TaskStatus;
  projectId?: Id;
}

export async function liveTasks(filter: TaskFilter = {}): Promise<Stored<Task>[]> {
  const tasks = (await (filter.status !== undefined
    ? db.tasks.where("status").equals(filter.status).toArray()
    : db.tasks.toArray())) as Stored<Task>[];
  return filter.projectId !== undefined ? tasks.filter((t) => t.projectId === filter.projectId) : tasks;
}

export async function liveTask(id: Id | undefined): Promise<Stored<Task> | undefined> {
  return id === undefined ? undefined : ((await db.tasks.get(id)) as Stored<Task> | undefined);
}

export async function liveProjects(): Promise<Stored<Project>[]> {
  return (await db.projects.toArray()) as Stored<Project>[];
}

export async function liveProject(id: Id | undefined): Promise<Stored<Project> | undefined> {
  return id === undefined ? undefined : ((await db.projects.get(id)) as Stored<Project> | undefined);
}

export async function liveSessions(taskId?: Id): Promise<Stored<Session>[]> {
  const sessions = taskId !== undefined ? db.sessions.where("taskId").equals(taskId).toArray() : db.sessions.toArray();
  // The index gives (taskId, id) order: primary-key order within one task.
  return (await sessions) as Stored<Session>[];
}

/** The task's first session without an end, in primary-key order. */
export async function firstOpenSession(taskId: Id): Promise<Stored<Session> | undefined> {
  return (await db.sessions
    .where("taskId")
    .equals(taskId)
    .filter((s) => s.end === undefined)
    .first()) as Stored<Session> | undefined;
}

/**
 * Open sessions are those missing from the `end` index. Comparing the keys of all sessions with the
 * keys of that index reads no session values, so this stays cheap with many closed sessions. All
 * keys are read through the `taskId` index (every session has one): the live query then notices
 * new sessions, which a read of the bare primary keys does not make it do.
 */
export async function liveOpenSessions(): Promise<Stored<Session>[]> {
  const all = (await db.sessions.orderBy("taskId").primaryKeys()) as Id[];
  const closedIds = new Set(await db.sessions.orderBy("end").primaryKeys());
  // In id order, the order in which the timers were started.
  const openIds = all.filter((id) => !closedIds.has(id)).sort((a, b) => a - b);
  if (openIds.length === 0) return [];
  const sessions = (await db.sessions.bulkGet(openIds)) as (Stored<Session> | undefined)[];
  // A session whose `end` is not a valid date is not in the index either; only a missing end is open.
  return sessions.filter((s): s is Stored<Session> => s !== undefined && s.end === undefined);
}

// Newest first is the `createdAt` index read backwards: descending time, ties by higher id.

export async function liveActivityLogs(limit = 100): Promise<Stored<ActivityLog>[]> {
  return (await db.activityLogs.orderBy("createdAt").reverse().limit(limit).toArray()) as Stored<ActivityLog>[];
}

export async function liveTaskActivity(taskId: Id | undefined, limit = 50): Promise<Stored<ActivityLog>[]> {
  if (taskId === undefined) return [];
  return (await db.activityLogs
    .orderBy("createdAt")
    .reverse()
    .filter((e) => e.entityType === "task" && e.entityId === taskId)
    .limit(limit)
    .toArray()) as Stored<ActivityLog>[];
}

/** Milliseconds of a stored time; anything that is no valid date sorts last. */
function timeOf(value: unknown): number {
  const time = dateTime(value);
  return Number.isNaN(time) ? -Infinity : time;
}

// The notification list is small and is sorted in memory, so a record whose time the index cannot
// hold (it only takes valid dates) still shows, last.
export async function liveNotifications(limit = 50): Promise<Stored<AppNotification>[]> {
  const all = (await db.notifications.toArray()) as Stored<AppNotification>[];
  return all.sort((a, b) => timeOf(b.createdAt) - timeOf(a.createdAt) || b.id - a.id).slice(0, limit);
}

export async function liveUnreadCount(): Promise<number> {
  return db.notifications.filter((n) => n.read === false).count();
}
