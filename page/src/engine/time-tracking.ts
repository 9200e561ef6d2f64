// Timers: sessions open on start and close on pause or stop, in one transaction with the status
// and the changes queued for the companion server.
import { db } from "../store/db";
import { firstOpenSession, unmovedTask } from "../store/queries";
import type { Session, Stored, Task, TaskStatus } from "../store/types";
import { withOutbox } from "../server-link/outbox";
import { sendSessionCreation, sendSessionUpdate, sendTaskUpdate } from "../server-link/write-through";
import { canTransition } from "./status";
import { writeTaskStatus } from "./status-write";

/** Opens a session and sets `in_progress`. Callers check first that the task has no open session. */
export async function startTask(task: Stored<Task>): Promise<void> {
  if (task.status !== "in_progress" && !canTransition(task.status, "in_progress")) {
    throw new Error(`Cannot start task from status: ${task.status}`);
  }
  const now = new Date();
  const session: Session = { taskId: task.id, start: now };
  await withOutbox([db.tasks, db.sessions], async () => {
    await unmovedTask(task);
    await db.tasks.update(task.id, { status: "in_progress", updatedAt: now });
    const id = (await db.sessions.add(session)) as number;
    await sendTaskUpdate(task.id, { status: "in_progress" });
    await sendSessionCreation({ ...session, id });
  });
}

/** Closes the first open session (if any) and sets `status`, whatever the task's status was. */
async function closeTimer(task: Stored<Task>, status: TaskStatus): Promise<void> {
  const now = new Date();
  await withOutbox([db.tasks, db.sessions, db.activityLogs], async () => {
    await unmovedTask(task);
    const open = await firstOpenSession(task.id);
    if (open) await db.sessions.update(open.id, { end: now });
    await writeTaskStatus(task.id, status, now);
    if (open) await sendSessionUpdate(open.id, { end: now });
  });
}

export function pauseTask(task: Stored<Task>): Promise<void> {
  return closeTimer(task, "paused");
}

export function stopTask(task: Stored<Task>, finalStatus: "done" | "partial_done" = "done"): Promise<void> {
  return closeTimer(task, finalStatus);
}
