// The terminal's changes to ZandrelDB. Each runs in one transaction with the changes it queues for
// the companion server, and reads what it decides on inside that transaction, so two commands
// entered quickly one after the other cannot both act on what they saw before either ran.
import { takeTaskAway, type DeletedTask } from "../engine/task-restore";
import { withOutbox } from "../server-link/outbox";
import {
  sendSessionCreation,
  sendSessionUpdate,
  sendTaskCreation,
} from "../server-link/write-through";
import { db } from "../store/db";
import { writeTaskStatus } from "../engine/status-write";
import { firstOpenSession } from "../store/queries";
import type { Id, Session, Stored, Task, TaskStatus } from "../store/types";

const readTask = async (id: Id) => (await db.tasks.get(id)) as Stored<Task> | undefined;

/**
 * Runs a command's change and then `record` (its activity entry and notification, from what the
 * change gave) in one transaction: the success line is printed only for what was stored, and a
 * record that fails takes the change back with it.
 */
export function recorded<T>(change: () => Promise<T>, record: (result: T) => Promise<unknown> | undefined): Promise<T> {
  return db.transaction("rw", [db.tasks, db.projects, db.sessions, db.outbox, db.activityLogs, db.notifications], async () => {
    const result = await change();
    await record(result);
    return result;
  });
}

export async function addTask(task: Task): Promise<Id> {
  return withOutbox([db.tasks], async () => {
    const id = (await db.tasks.add(task)) as Id;
    await sendTaskCreation({ ...task, id });
    return id;
  });
}

async function openSession(taskId: Id, start: Date): Promise<void> {
  const session: Session = { taskId, start };
  const id = (await db.sessions.add(session)) as Id;
  await sendSessionCreation({ ...session, id });
}

async function closeOpenSession(taskId: Id, end: Date): Promise<boolean> {
  const open = await firstOpenSession(taskId);
  if (!open) return false;
  await db.sessions.update(open.id, { end });
  await sendSessionUpdate(open.id, { end });
  return true;
}

export type StartOutcome = { task: Stored<Task> } | { refused: "missing" | "done" | "running" };

/** Opens a session and sets `in_progress`; refuses a missing or done task and one already running. */
export function startTimer(id: Id): Promise<StartOutcome> {
  return withOutbox([db.tasks, db.sessions], async () => {
    const task = await readTask(id);
    if (!task) return { refused: "missing" as const };
    if (task.status === "done") return { refused: "done" as const };
    if (await firstOpenSession(id)) return { refused: "running" as const };
    const now = new Date();
    await openSession(id, now);
    if (task.status !== "in_progress") await writeTaskStatus(id, "in_progress", now);
    return { task };
  });
}

export type PauseOutcome = { task: Stored<Task> } | { refused: "missing" | "idle" };

/** Closes the open session and sets `paused`. */
export function pauseTimer(id: Id): Promise<PauseOutcome> {
  return withOutbox([db.tasks, db.sessions], async () => {
    const task = await readTask(id);
    if (!task) return { refused: "missing" as const };
    const now = new Date();
    if (!(await closeOpenSession(id, now))) return { refused: "idle" as const };
    await writeTaskStatus(id, "paused", now);
    return { task };
  });
}

/**
 * Sets any status. `in_progress` opens a session unless one is open; `done` and `partial_done`
 * close the open one; the other statuses leave sessions as they are. Undefined for a missing task.
 */
export function setTaskStatus(id: Id, status: TaskStatus): Promise<Stored<Task> | undefined> {
  return withOutbox([db.tasks, db.sessions, db.activityLogs], async () => {
    const task = await readTask(id);
    if (!task) return undefined;
    const now = new Date();
    if (status === "in_progress" && !(await firstOpenSession(id))) await openSession(id, now);
    if (status === "done" || status === "partial_done") await closeOpenSession(id, now);
    await writeTaskStatus(id, status, now);
    return task;
  });
}

/** The deletion is queued first; the task's sessions go with it. Undefined for a missing task. */
export function removeTask(id: Id): Promise<DeletedTask | undefined> {
  return withOutbox([db.tasks, db.sessions], async () => {
    const task = await readTask(id);
    return task && takeTaskAway(task);
  });
}
