// The one place a task's status is written: the local record, the change for the companion server
// and, when a repeating task becomes done, its next occurrence. Call it inside `withOutbox` over
// the tasks and the activity log, so all of it is kept together or not at all.
import { db } from "../store/db";
import { logActivity } from "../store/activity";
import type { Id, Stored, Task, TaskStatus } from "../store/types";
import { sendTaskCreation, sendTaskUpdate } from "../server-link/write-through";
import { nextOccurrence } from "./repeat";

/** The id of the next occurrence made, if one was. */
export async function writeTaskStatus(id: Id, status: TaskStatus, now: Date): Promise<Id | undefined> {
  await db.tasks.update(id, { status, updatedAt: now });
  const task = (await db.tasks.get(id)) as Stored<Task> | undefined;
  const nextId = task && status === "done" ? await addNextOccurrence(task, now) : undefined;
  // The companion reads the id beside the status and makes no occurrence of its own.
  await sendTaskUpdate(id, nextId === undefined ? { status } : { status, nextOccurrenceId: nextId });
  return nextId;
}

/**
 * A repeating task's next occurrence: the same fields, not started, due on the rule's next date.
 * A task remembers the occurrence it made, so done again after an undo makes none.
 */
async function addNextOccurrence(task: Stored<Task>, now: Date): Promise<Id | undefined> {
  if (!task.repeat || task.nextOccurrenceId !== undefined) return undefined;
  const next = nextOccurrence(task.repeat, task.dueDate, now);
  if (!next) return undefined;
  const occurrence: Task = {
    title: task.title,
    status: "not_started",
    priority: task.priority,
    // Dependencies belong to the occurrence that had them.
    dependencies: [],
    dueDate: next.dueDate,
    repeat: next.repeat,
    createdAt: now,
    updatedAt: now,
  };
  if (task.description !== undefined) occurrence.description = task.description;
  if (task.projectId !== undefined) occurrence.projectId = task.projectId;
  if (task.links !== undefined) occurrence.links = task.links;
  if (task.tags !== undefined) occurrence.tags = task.tags;
  if (task.estimatedTime !== undefined) occurrence.estimatedTime = task.estimatedTime;
  const id = (await db.tasks.add(occurrence)) as Id;
  await sendTaskCreation({ ...occurrence, id });
  await db.tasks.update(task.id, { nextOccurrenceId: id });
  await logActivity("task_created", `Next occurrence: ${task.title}`, { entityType: "task", entityId: id });
  return id;
}
