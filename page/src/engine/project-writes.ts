// Changes of projects and of the tasks' project links. Each runs in one transaction with the
// changes it queues for the companion server, and reads what it decides on inside it.
import { isProjectColor } from "../store/project-color";
import { withOutbox } from "../server-link/outbox";
import { sendProjectCreation, sendProjectDeletion, sendProjectUpdate, sendTaskUpdate } from "../server-link/write-through";
import { db } from "../store/db";
import { projectTypes, type Id, type Project, type ProjectType, type Stored, type Task } from "../store/types";

const isProjectType = (value: unknown): value is ProjectType => projectTypes.includes(value as ProjectType);

/** Colours are stored as "#rrggbb" only; the type is one of the two project types. */
function checkProject(project: Partial<Pick<Project, "color" | "type">>): void {
  if (project.color !== undefined && !isProjectColor(project.color)) throw new Error(`A project colour is # and six hexadecimal digits, not "${project.color}"`);
  if (project.type !== undefined && !isProjectType(project.type)) throw new Error(`Unknown project type "${project.type}"`);
}

/** Adds the project and queues its creation under the id it was given. */
export async function addProject(project: Project): Promise<Id> {
  checkProject(project);
  return withOutbox([db.projects], async () => {
    const id = (await db.projects.add(project)) as Id;
    await sendProjectCreation({ ...project, id });
    return id;
  });
}

export type ProjectEdit = Pick<Project, "name" | "color" | "type"> & { description?: string };

/**
 * The edit without a colour or type that the project already holds but the window would not set
 * (older data, imports): left as it is, such a value is kept, neither refused nor sent again.
 */
function keepingStoredValues(edit: ProjectEdit, stored: Project) {
  const { color, type, ...rest } = edit;
  return {
    ...rest,
    ...(color === stored.color && !isProjectColor(color) ? {} : { color }),
    ...(type === stored.type && !isProjectType(type) ? {} : { type }),
  };
}

/** Stores the edit (an absent description removes the field). False when the project is gone. */
export async function updateProjectRecord(id: Id, edit: ProjectEdit): Promise<boolean> {
  return withOutbox([db.projects], async () => {
    const stored = await db.projects.get(id);
    if (!stored) return false;
    const changes = keepingStoredValues(edit, stored);
    checkProject(changes);
    // An absent description is written as undefined, which removes the stored field.
    await db.projects.update(id, { ...changes, description: edit.description });
    await sendProjectUpdate(id, changes);
    return true;
  });
}

/**
 * Deletes the project. With `unlinkTasks`, its tasks lose their `projectId` in the same
 * transaction, each change queued after the deletion; without it they keep the id.
 * Undefined when the project is gone.
 */
export function removeProject(id: Id, { unlinkTasks = false } = {}): Promise<Stored<Project> | undefined> {
  return withOutbox([db.projects, db.tasks], async () => {
    const project = (await db.projects.get(id)) as Stored<Project> | undefined;
    if (!project) return undefined;
    await sendProjectDeletion(id);
    if (unlinkTasks) {
      const now = new Date();
      const tasks = (await db.tasks.toArray()) as Stored<Task>[];
      for (const task of tasks.filter((t) => t.projectId === id)) {
        await db.tasks.update(task.id, { projectId: undefined, updatedAt: now });
        await sendTaskUpdate(task.id, { projectId: null });
      }
    }
    await db.projects.delete(id);
    return project;
  });
}

/** Sets or (with undefined) clears the task's project. Undefined for a missing task. */
export function setTaskProject(id: Id, projectId: Id | undefined): Promise<Stored<Task> | undefined> {
  return withOutbox([db.tasks], async () => {
    const task = (await db.tasks.get(id)) as Stored<Task> | undefined;
    if (!task) return undefined;
    await db.tasks.update(id, { projectId, updatedAt: new Date() });
    await sendTaskUpdate(id, { projectId: projectId ?? null });
    return task;
  });
}
