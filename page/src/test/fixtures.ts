// Small records for tests; every field a test does not name has a plain value.
import { forgetClears } from "../server-link/clearing";
import { resetDelivery } from "../server-link/delivery";
import { forgetLocalChanges } from "../server-link/outbox";
import { db } from "../store/db";
import type { Id, Project, Session, Stored, Task } from "../store/types";

export function aTask(fields: Partial<Task> = {}): Task {
  const at = new Date("2026-03-05T09:07:33.000Z");
  return { title: "Task", status: "not_started", priority: "medium", dependencies: [], createdAt: at, updatedAt: at, ...fields };
}

/** A stored task with the given id, titled "T" and its id. */
export const aStoredTask = (id: Id, fields: Partial<Task> = {}): Stored<Task> => ({ ...aTask({ title: `T${id}`, ...fields }), id });

/** A closed session of `minutes`. */
export const aClosedSession = (taskId: Id, start: Date, minutes: number): Session => ({ taskId, start, end: new Date(start.getTime() + minutes * 60_000) });

export async function addTask(fields: Partial<Task> = {}): Promise<Stored<Task>> {
  const id = (await db.tasks.add(aTask(fields))) as Id;
  return (await db.tasks.get(id)) as Stored<Task>;
}

export async function addProject(fields: Partial<Project> = {}): Promise<Stored<Project>> {
  const project: Project = { name: "Project", color: "#de8eff", type: "active_project", createdAt: new Date(), ...fields };
  const id = (await db.projects.add(project)) as Id;
  return { ...project, id };
}

export async function addSession(taskId: Id, start: Date, end?: Date): Promise<Stored<Session>> {
  const session: Session = end ? { taskId, start, end } : { taskId, start };
  const id = (await db.sessions.add(session)) as Id;
  return { ...session, id };
}

/** A fresh, empty database for each test, with the sync's memory of the page as after a reload. */
export async function resetDatabase() {
  resetDelivery();
  forgetLocalChanges();
  forgetClears();
  db.close();
  await db.delete();
  await db.open();
}
