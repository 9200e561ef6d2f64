import { playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { logActivity } from "../../store/activity";
import { withOutbox } from "../../server-link/outbox";
import { sendTaskCreation } from "../../server-link/write-through";
import { db } from "../../store/db";
import { addNotification } from "../../store/notifications";
import type { Id, Task, TaskPriority, TaskStatus } from "../../store/types";

/** One title per line, trimmed (a carriage return included); blank lines dropped, duplicates kept. */
export function parseBulkLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

export const detectedText = (count: number) => `${count} task${count === 1 ? "" : "s"} detected`;
export const injectLabel = (count: number) => `INJECT_${count}_TASK${count === 1 ? "" : "S"}`;
export const previewPosition = (index: number) => String(index + 1).padStart(2, "0");

export interface BulkDefaults {
  projectId?: Id;
  status: TaskStatus;
  priority: TaskPriority;
}

/** Adds every title in one bulk write with one timestamp, queues their creations, then the feedback. */
export async function createBulkTasks(titles: readonly string[], defaults: BulkDefaults): Promise<boolean> {
  if (titles.length === 0) return false;
  const now = new Date();
  const tasks: Task[] = titles.map((title) => ({
    title,
    status: defaults.status,
    priority: defaults.priority,
    ...(defaults.projectId !== undefined ? { projectId: defaults.projectId } : {}),
    dependencies: [],
    createdAt: now,
    updatedAt: now,
  }));
  await withOutbox([db.tasks], async () => {
    const ids = (await db.tasks.bulkAdd(tasks, { allKeys: true })) as Id[];
    for (const [i, task] of tasks.entries()) await sendTaskCreation({ ...task, id: ids[i]! });
  });
  const count = titles.length;
  playSuccessChime();
  toast.success(`${count} tasks injected`);
  void addNotification("Bulk Import", `${count} tasks created`, "success").catch(() => undefined);
  void logActivity("tasks_bulk_created", `Bulk created ${count} tasks`, { entityType: "task" }).catch(() => undefined);
  return true;
}
