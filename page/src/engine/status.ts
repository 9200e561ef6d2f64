// The six statuses: which may follow which, how they read, their colours and progress figures.
import { db } from "../store/db";
import { defaultStatusColors } from "../store/settings";
import type { Id, Stored, Task, TaskStatus } from "../store/types";
import { withOutbox } from "../server-link/outbox";
import { sendSessionCreation, sendSessionUpdate } from "../server-link/write-through";
import { writeTaskStatus } from "./status-write";
import { firstOpenSession, unmovedTask } from "../store/queries";

export const statusTransitions: Readonly<Record<TaskStatus, readonly TaskStatus[]>> = {
  not_started: ["in_progress", "blocked"],
  in_progress: ["paused", "blocked", "partial_done", "done"],
  paused: ["in_progress", "blocked", "partial_done", "done"],
  blocked: ["not_started", "in_progress"],
  partial_done: ["in_progress", "done"],
  done: ["in_progress"],
};

export const statusProgress: Readonly<Record<TaskStatus, number>> = {
  not_started: 0,
  in_progress: 40,
  paused: 30,
  blocked: 20,
  partial_done: 70,
  done: 100,
};

export function canTransition(from: TaskStatus, to: TaskStatus): boolean {
  return statusTransitions[from]?.includes(to) ?? false;
}

/** "in_progress" → "In Progress". */
export function formatStatusLabel(status: TaskStatus): string {
  return status
    .split("_")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(" ");
}

/** "partial_done" → "partial done": the form toasts, activity titles and notifications use. */
export function spacedStatus(status: TaskStatus): string {
  return status.replaceAll("_", " ");
}

export function statusColor(status: TaskStatus, colors: Record<TaskStatus, string> = defaultStatusColors): string {
  return colors[status];
}

export interface EffectiveStatus {
  label: string;
  status: TaskStatus;
}

/** A blocked task whose dependencies are all done (or gone) reads "Unblocked"; the stored status stays. */
export function effectiveStatus(
  task: Pick<Task, "status" | "dependencies">,
  allTasks: readonly Task[] | ReadonlyMap<Id | undefined, Task>,
): EffectiveStatus {
  if (task.status === "blocked" && task.dependencies.length > 0) {
    // Callers with many tasks pass the map once rather than have it built for each task.
    const byId = "get" in allTasks ? allTasks : new Map(allTasks.map((t) => [t.id, t]));
    const stillBlocking = task.dependencies.some((id) => {
      const dependency = byId.get(id);
      return dependency !== undefined && dependency.status !== "done";
    });
    if (!stillBlocking) return { label: "Unblocked", status: "blocked" };
  }
  return { label: formatStatusLabel(task.status), status: task.status };
}

/** The colour a status badge shows: "Unblocked" takes the colour of done. */
export function effectiveStatusColor(effective: EffectiveStatus): string {
  return effective.label === "Unblocked" ? defaultStatusColors.done : statusColor(effective.status);
}

/**
 * What the status menus run. Refuses a transition the table does not allow (returns false);
 * closes the open session on done and partial done, opens one on in progress when there is none;
 * a repeating task made done gets its next occurrence. One transaction: the session, the status and the changes for the companion server are kept
 * together or not at all.
 */
export async function changeTaskStatus(task: Stored<Task>, next: TaskStatus): Promise<boolean> {
  if (!canTransition(task.status, next)) return false;
  const now = new Date();
  await withOutbox([db.tasks, db.sessions, db.activityLogs], async () => {
    await unmovedTask(task);
    await writeTaskStatus(task.id, next, now);
    if (next === "done" || next === "partial_done") {
      const open = await firstOpenSession(task.id);
      if (open) {
        await db.sessions.update(open.id, { end: now });
        await sendSessionUpdate(open.id, { end: now });
      }
    }
    if (next === "in_progress" && !(await firstOpenSession(task.id))) {
      const session = { taskId: task.id, start: now };
      const id = (await db.sessions.add(session)) as number;
      await sendSessionCreation({ ...session, id });
    }
  });
  return true;
}

