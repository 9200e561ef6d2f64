// Deleting a task so that it can be undone: the deletion hands back everything it took (the task,
// its sessions, the tasks whose dependencies named it), and the restore puts all of it back under
// the same ids in one transaction, queued for the companion server like any creation.
import { db } from "../store/db";
import type { Id, Session, Stored, Task } from "../store/types";
import { restoredLocally, withOutbox } from "../server-link/outbox";
import { sendSessionCreation, sendTaskCreation, sendTaskDeletion, sendTaskUpdate } from "../server-link/write-through";
import { wouldCreateCycle } from "./dependencies";

/** What a task deletion took away, as it was stored. */
export interface DeletedTask {
  task: Stored<Task>;
  sessions: Stored<Session>[];
  /** Tasks whose dependencies named the deleted task. */
  dependents: Id[];
}

/** The task's id was taken again before the undo: nothing is restored over another record. */
export class TaskIdTaken extends Error {
  constructor(id: Id) {
    super(`another task has the id ${id}`);
  }
}

/**
 * Deletes a stored task and its sessions, queuing the deletion for the server first. Call inside a
 * transaction over the tasks, the sessions and the outbox (`withOutbox`).
 */
export async function takeTaskAway(task: Stored<Task>): Promise<DeletedTask> {
  const sessions = (await db.sessions.where("taskId").equals(task.id).sortBy("id")) as Stored<Session>[];
  const dependents = (await db.tasks.where("dependencies").equals(task.id).primaryKeys()) as Id[];
  await sendTaskDeletion(task.id);
  await db.sessions.where("taskId").equals(task.id).delete();
  await db.tasks.delete(task.id);
  return { task, sessions, dependents };
}

/**
 * Puts a deleted task back: the task, then its sessions, under their ids, and its id into each
 * former dependent's list where another change took it out (unless that would now close a cycle).
 * One transaction with the changes for the server; refused whole when the task's id is taken.
 */
export async function restoreTask({ task, sessions, dependents }: DeletedTask): Promise<void> {
  const restored = await withOutbox([db.tasks, db.sessions, db.activityLogs], async () => {
    if (await db.tasks.get(task.id)) throw new TaskIdTaken(task.id);
    await db.tasks.add(task);
    await sendTaskCreation(task);
    const restoredSessions: Id[] = [];
    for (const session of sessions) {
      // Ids are never handed out twice, so a taken one is the same session brought back by the server.
      if (await db.sessions.get(session.id)) continue;
      await db.sessions.add(session);
      await sendSessionCreation(session);
      restoredSessions.push(session.id);
    }
    const named = (await db.tasks.bulkGet(dependents)).filter((t): t is Stored<Task> => t !== undefined && !t.dependencies.includes(task.id));
    if (named.length > 0) {
      const all = (await db.tasks.toArray()) as Stored<Task>[];
      for (const dependent of named) {
        if (wouldCreateCycle(all, dependent.id, task.id)) continue;
        const dependencies = [...dependent.dependencies, task.id];
        await db.tasks.update(dependent.id, { dependencies, updatedAt: new Date() });
        await sendTaskUpdate(dependent.id, { dependencies });
      }
    }
    await db.activityLogs.add({ action: "task_restored", title: `Restored: ${task.title}`, entityType: "task", entityId: task.id, createdAt: new Date() });
    return restoredSessions;
  });
  // Once stored, the companion's news of these records applies again.
  restoredLocally("tasks", task.id);
  for (const id of restored) restoredLocally("sessions", id);
}
