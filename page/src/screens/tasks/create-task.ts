import { minutesToMs } from "../../time/format";
import { playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { logActivity } from "../../store/activity";
import { withOutbox } from "../../server-link/outbox";
import { sendTaskCreation } from "../../server-link/write-through";
import { db } from "../../store/db";
import { addNotification } from "../../store/notifications";
import type { Id, Task, TaskPriority, TaskStatus } from "../../store/types";

export interface TaskDraft {
  title: string;
  description: string;
  projectId?: Id;
  status: TaskStatus;
  dependencies: Id[];
  priority: TaskPriority;
  /** Minutes as typed; empty for no estimate. */
  estimate: string;
  /** The repeat rule; absent or null: does not repeat. */
  repeat?: string | null;
}

/** The statuses a new task may start in. */
export const initialStatuses: readonly TaskStatus[] = ["not_started", "in_progress", "paused", "blocked"];

export const taskRequiredError = "Task identifier is required";
export const negativeEstimateError = "Time weight must be zero or more minutes";

/**
 * Stores the new task, queues its creation for the companion server, and gives the feedback.
 * Returns the error to show, or undefined once the task is stored.
 */
export async function createTask(draft: TaskDraft): Promise<string | undefined> {
  const title = draft.title.trim();
  if (!title) return taskRequiredError;
  const estimate = draft.estimate.trim() === "" ? undefined : Number(draft.estimate);
  if (estimate !== undefined && !(estimate >= 0)) return negativeEstimateError;
  const now = new Date();
  const task: Task = {
    title,
    ...(draft.description ? { description: draft.description } : {}),
    status: draft.status,
    priority: draft.priority,
    ...(draft.projectId !== undefined ? { projectId: draft.projectId } : {}),
    dependencies: [...draft.dependencies],
    ...(estimate !== undefined ? { estimatedTime: minutesToMs(estimate) } : {}),
    ...(draft.repeat ? { repeat: draft.repeat } : {}),
    createdAt: now,
    updatedAt: now,
  };
  await withOutbox([db.tasks], async () => {
    const id = (await db.tasks.add(task)) as Id;
    await sendTaskCreation({ ...task, id });
  });
  playSuccessChime();
  toast.success(`Task "${title}" initialized`);
  void addNotification("Task Created", `New task: ${title}`, "success").catch(() => undefined);
  void logActivity("task_created", `Created: ${title}`, { entityType: "task" }).catch(() => undefined);
  return undefined;
}
