// The read functions that more than one screen holds live (through `useLive`).
import { dateTime } from "../time/format";
import type { RunningTotal } from "../time/running-total";
import { db } from "./db";
import { allSessions, runningTotalOf } from "./session-totals";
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

/** Whether `id` can name a record: ids are safe integers (an address such as /tasks/abc gives NaN). */
export const isRecordId = (id: unknown): id is Id => Number.isSafeInteger(id);

export async function liveTask(id: Id | undefined): Promise<Stored<Task> | undefined> {
  return isRecordId(id) ? ((await db.tasks.get(id)) as Stored<Task> | undefined) : undefined;
}

/** The task changed under the caller: it was moved to another id, or deleted. */
export class TaskMoved extends Error {
  constructor(id: Id) {
    super(`task ${id} is no longer the task it was`);
  }
}

/**
 * The stored task that `task` was read as, for a write: the companion may have moved our task to a
 * fresh id (another record now holds this one), so a write to a stale id must stop rather than
 * change someone else's record. Call it inside the write's transaction.
 */
export async function unmovedTask(task: Stored<Task>): Promise<Stored<Task>> {
  const stored = (await db.tasks.get(task.id)) as Stored<Task> | undefined;
  if (!stored || !Object.is(dateTime(stored.createdAt), dateTime(task.createdAt))) throw new TaskMoved(task.id);
  return stored;
}

export async function liveProjects(): Promise<Stored<Project>[]> {
  return (await db.projects.toArray()) as Stored<Project>[];
}

export async function liveProject(id: Id | undefined): Promise<Stored<Project> | undefined> {
  return isRecordId(id) ? ((await db.projects.get(id)) as Stored<Project> | undefined) : undefined;
}

export async function liveSessions(taskId?: Id): Promise<Stored<Session>[]> {
  const sessions = taskId !== undefined ? db.sessions.where("taskId").equals(taskId).toArray() : db.sessions.toArray();
  // The index gives (taskId, id) order: primary-key order within one task.
  return (await sessions) as Stored<Session>[];
}

/** Every session, as one shared live query can hold it. */
export const liveAllSessions = () => liveSessions();

/** The sessions started at or after `since`, through the index of starts, however many sessions there are. */
export async function liveSessionsSince(since: Date): Promise<Stored<Session>[]> {
  return (await db.sessions.where("start").aboveOrEqual(since).toArray()) as Stored<Session>[];
}

/**
 * What the timeline's table reads, through the index of starts: the `latest` sessions with the
 * latest start (newest first) and their tasks, the earliest, and how many there are in all.
 * `likelyTaskIds` (the tasks of the rows shown last) are read beside the sessions, so that a change
 * to the rows shown takes one round of reads; only the tasks of rows not shown before are read once
 * the sessions are known.
 */
export async function liveLatestSessions(latest: number, likelyTaskIds: readonly Id[] = []) {
  const likelyIds = new Set(likelyTaskIds);
  const [newest, likely, first, total] = await Promise.all([
    db.sessions.orderBy("start").reverse().limit(latest).toArray() as Promise<Stored<Session>[]>,
    tasksById([...likelyIds]),
    db.sessions.orderBy("start").first(),
    db.sessions.count(),
  ]);
  const wanted = [...new Set(newest.map((s) => s.taskId))];
  const unread = wanted.filter((id) => !likelyIds.has(id));
  const rest = unread.length > 0 ? await tasksById(unread) : new Map<Id, Stored<Task>>();
  const tasks = new Map<Id, Stored<Task>>();
  for (const id of wanted) {
    const task = likely.get(id) ?? rest.get(id);
    if (task) tasks.set(id, task);
  }
  return { latest: newest, tasks, first: first as Stored<Session> | undefined, total };
}

/** What the timeline needs of all tasks, through the status index: how many, how many done, and which are blocked. */
export async function liveTaskFacts() {
  const [total, done, blocked] = await Promise.all([
    db.tasks.count(),
    db.tasks.where("status").equals("done").count(),
    db.tasks.where("status").equals("blocked").primaryKeys(),
  ]);
  return { total, done, blocked: new Set(blocked as Id[]) };
}

/** The stored tasks of `ids` that exist, by id. */
async function tasksById(ids: Id[]): Promise<Map<Id, Stored<Task>>> {
  const found = (await db.tasks.bulkGet(ids)) as (Stored<Task> | undefined)[];
  return new Map(found.filter((t) => t !== undefined).map((t) => [t.id, t]));
}

/**
 * The task's first session without an end, in primary-key order. The task's sessions are read in
 * one request: a filtered cursor would cost a round trip per session.
 */
export async function firstOpenSession(taskId: Id): Promise<Stored<Session> | undefined> {
  return (await liveSessions(taskId)).find((s) => s.end === undefined);
}

/** Every session without an end, in id order, from the kept totals of the tasks that run. */
export async function liveOpenSessions(): Promise<Stored<Session>[]> {
  const running = await db.sessionTotals.where("running").equals(1).toArray();
  return running
    .flatMap((row) => (row.open ?? []).map((o): Stored<Session> => ({ id: o.id, taskId: row.taskId, start: o.start })))
    .sort((a, b) => a.id - b.id);
}

/** The task's time from its kept totals: its closed sessions' total and the starts of its open ones. */
export async function liveTaskTime(taskId: Id | undefined): Promise<RunningTotal> {
  return runningTotalOf(isRecordId(taskId) ? await db.sessionTotals.get(taskId) : undefined);
}

/**
 * Each project's time from the kept totals, whatever the number of its tasks and sessions: the
 * closed time of its row in `timeTotals`, and the starts of the open sessions of its tasks, found
 * through the tasks that run. Projects without time have no entry.
 */
export async function liveProjectTimes(): Promise<Map<Id, RunningTotal>> {
  const [times, open] = await Promise.all([db.timeTotals.toArray(), openStartsByProject()]);
  const totals = new Map<Id, RunningTotal>();
  for (const { key, closed } of times) if (key !== allSessions) totals.set(key, { closed, openStarts: [] });
  for (const [projectId, openStarts] of open) totals.set(projectId, { closed: totals.get(projectId)?.closed ?? 0, openStarts });
  return totals;
}

/** One project's time, as `liveProjectTimes` gives it; no time is `noTime`. */
export async function liveProjectTime(projectId: Id): Promise<RunningTotal> {
  const [row, open] = await Promise.all([db.timeTotals.get(projectId), openStartsByProject()]);
  return { closed: row?.closed ?? 0, openStarts: open.get(projectId) ?? [] };
}

/** The starts of the open sessions by their task's project (tasks without one are left out). */
async function openStartsByProject(): Promise<Map<Id, number[]>> {
  const running = await db.sessionTotals.where("running").equals(1).toArray();
  if (running.length === 0) return new Map();
  const owners = (await db.tasks.bulkGet(running.map((row) => row.taskId))) as (Task | undefined)[];
  const starts = new Map<Id, number[]>();
  running.forEach((row, i) => {
    const projectId = owners[i]?.projectId;
    // The kept project rows count only tasks whose project is a number.
    if (typeof projectId !== "number" || Number.isNaN(projectId)) return;
    starts.set(projectId, [...(starts.get(projectId) ?? []), ...runningTotalOf(row).openStarts]);
  });
  return starts;
}

// Newest first is the `createdAt` index read backwards: descending time, ties by higher id.

export async function liveActivityLogs(limit = 100): Promise<Stored<ActivityLog>[]> {
  return (await db.activityLogs.orderBy("createdAt").reverse().limit(limit).toArray()) as Stored<ActivityLog>[];
}

export async function liveTaskActivity(taskId: Id | undefined, limit = 50): Promise<Stored<ActivityLog>[]> {
  if (!isRecordId(taskId)) return [];
  // Through the task's own index entries: a walk through the log would pass every other entry.
  const entries = (await db.activityLogs.where("[entityType+entityId]").equals(["task", taskId]).toArray()) as Stored<ActivityLog>[];
  return entries
    .filter((e) => Number.isFinite(dateTime(e.createdAt)))
    .sort((a, b) => dateTime(b.createdAt) - dateTime(a.createdAt) || b.id - a.id)
    .slice(0, limit);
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
