// What the task card's actions do, with their feedback in order: local write, write-through,
// cue, toast, notification, activity entry.
import { changeTaskStatus, spacedStatus } from "../../engine/status";
import { takeTaskAway } from "../../engine/task-restore";
import { pauseTask, startTask } from "../../engine/time-tracking";
import { undoTaskDeletion } from "../../frame/undo-task-deletion";
import { playClick, playComplete, playDelete, playTimerPause, playTimerStart } from "../../frame/sound/cues";
import { toast, undoToast } from "../../frame/toast";
import { withOutbox } from "../../server-link/outbox";
import { logActivity } from "../../store/activity";
import { db } from "../../store/db";
import { unmovedTask } from "../../store/queries";
import { addNotification } from "../../store/notifications";
import type { Stored, Task, TaskStatus } from "../../store/types";

/** Feedback writes (notifications, activity) are not waited for and never undo the action they follow. */
export const quietly = (write: Promise<unknown>) => void write.catch(() => undefined);

export async function chooseStatus(task: Stored<Task>, next: TaskStatus): Promise<void> {
  if (!(await changeTaskStatus(task, next))) return;
  if (next === "done") {
    playComplete();
    toast.success(`Task completed: ${task.title}`);
    quietly(addNotification("Task Completed", task.title, "success"));
    quietly(logActivity("task_completed", `Completed: ${task.title}`, { entityType: "task", entityId: task.id }));
  } else {
    playClick();
    toast.plain(`Status → ${spacedStatus(next)}`);
    quietly(logActivity("task_status_changed", `${task.title} → ${spacedStatus(next)}`, { entityType: "task", entityId: task.id }));
  }
}

export async function startTimerFromCard(task: Stored<Task>): Promise<void> {
  await startTask(task);
  playTimerStart();
  toast.success("Timer started");
}

export async function pauseTimerFromCard(task: Stored<Task>): Promise<void> {
  await pauseTask(task);
  playTimerPause();
  toast.info("Timer paused");
}

/** The task's sessions and the task go, with the deletion queued for the server, in one transaction; "Undo" puts them back. */
export async function deleteTask(task: Stored<Task>): Promise<void> {
  const deleted = await withOutbox([db.tasks, db.sessions], async () => takeTaskAway(await unmovedTask(task)));
  playDelete();
  undoToast("Task deleted", () => undoTaskDeletion(deleted));
  quietly(addNotification("Task Deleted", task.title, "warning"));
  quietly(logActivity("task_deleted", `Deleted: ${task.title}`, { entityType: "task" }));
}
