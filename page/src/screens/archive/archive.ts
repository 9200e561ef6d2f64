// The archive's list and its one action.
import { withOutbox } from "../../server-link/outbox";
import { sendTaskUpdate } from "../../server-link/write-through";
import { db } from "../../store/db";
import type { Id, Stored, Task } from "../../store/types";

/** The filter's values besides a project's id as text. */
export const allProjects = "all";
export const unassigned = "unassigned";

/**
 * Done tasks, newest change first, narrowed to a project, to those without one, or not at all, and
 * to those whose title or description holds `search` (any case).
 */
export function archivedTasks(done: readonly Stored<Task>[], filter: string, search = ""): Stored<Task>[] {
  const sorted = [...done].sort((a, b) => b.updatedAt.getTime() - a.updatedAt.getTime());
  const needle = search.trim().toLocaleLowerCase();
  return sorted.filter(
    (t) =>
      (filter === allProjects || (filter === unassigned ? t.projectId === undefined : String(t.projectId) === filter)) &&
      (!needle || `${t.title}\n${t.description ?? ""}`.toLocaleLowerCase().includes(needle)),
  );
}

/** "12 tasks completed", "1 task completed". */
export const completedCount = (count: number) => `${count} task${count === 1 ? "" : "s"} completed`;

/**
 * Puts a done task back in progress, with the change for the companion in the same transaction.
 * No session is opened and nothing else is recorded.
 */
export function reopenTask(id: Id): Promise<void> {
  return withOutbox([db.tasks], async () => {
    await db.tasks.update(id, { status: "in_progress", updatedAt: new Date() });
    await sendTaskUpdate(id, { status: "in_progress" });
  });
}
