import { db } from "../../store/db";
import type { Session } from "../../store/types";

/**
 * The reminder period in ms. An interval that is 0, negative or not a number would make the timer
 * fire without pause; it counts as 1 minute. A positive interval is kept, but never below a second.
 */
export function reminderPeriodMs(minutes: unknown): number {
  if (typeof minutes !== "number" || !Number.isFinite(minutes) || minutes <= 0) return 60_000;
  return Math.max(1000, minutes * 60_000);
}

/** "You are working on: " + title, and " (" + project + ")" when the task's project exists; undefined without task. */
export async function reminderMessage(session: Pick<Session, "taskId">): Promise<string | undefined> {
  const task = await db.tasks.get(session.taskId);
  if (!task) return undefined;
  const project = task.projectId !== undefined ? await db.projects.get(task.projectId) : undefined;
  return `You are working on: ${task.title}${project ? ` (${project.name})` : ""}`;
}
