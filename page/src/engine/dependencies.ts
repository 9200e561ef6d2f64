// Dependencies: a task lists the ids of the tasks that must be done before it is free.
import type { Id, Task } from "../store/types";

type WithDependencies = Pick<Task, "id" | "status" | "dependencies">;

/** The listed tasks that exist and are not done, in list order. */
export function unfinishedDependencies<T extends WithDependencies>(tasks: readonly T[], taskId: Id): T[] {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const task = byId.get(taskId);
  if (!task) return [];
  const unfinished: T[] = [];
  for (const id of task.dependencies) {
    const dependency = byId.get(id);
    if (dependency && dependency.status !== "done") unfinished.push(dependency);
  }
  return unfinished;
}

/** The tasks that list `taskId`, in the given order. */
export function dependentsOf<T extends WithDependencies>(tasks: readonly T[], taskId: Id): T[] {
  return tasks.filter((t) => t.dependencies.includes(taskId));
}

/**
 * True when `taskId` can be reached from `candidateId` by following dependencies, so adding the
 * candidate would close a cycle. Depth first, each task visited once, with an explicit stack:
 * long chains and stored cycles both end with an answer.
 */
export function wouldCreateCycle(tasks: readonly WithDependencies[], taskId: Id, candidateId: Id): boolean {
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const visited = new Set<Id>();
  const stack: Id[] = [candidateId];
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (id === taskId) return true;
    if (visited.has(id)) continue;
    visited.add(id);
    const dependencies = byId.get(id)?.dependencies;
    if (!dependencies) continue;
    // Pushed in reverse so they are visited in list order.
    for (let i = dependencies.length - 1; i >= 0; i--) stack.push(dependencies[i]!);
  }
  return false;
}
