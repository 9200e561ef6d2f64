// Changes of tasks, projects, sessions and settings for the companion server. Each is queued in the outbox
// (outbox.ts) inside the transaction of the local write it describes; call them within
// `withOutbox`. Dates go as ISO 8601 UTC text with milliseconds (Date's JSON form); absent fields
// are left out, cleared fields are sent as null.
import type { Id, Project, Session, Stored, Task, TaskLink, TaskPriority, TaskStatus } from "../store/types";
import { queueChange } from "./outbox";

/** One changed field of a task, as stored locally; null for a cleared field. */
export type TaskChange =
  | { status: TaskStatus }
  | { status: "done"; nextOccurrenceId: Id }
  | { title: string }
  | { description: string }
  | { priority: TaskPriority }
  | { projectId: Id | null }
  | { dependencies: Id[] }
  | { links: TaskLink[] }
  | { tags: string[] }
  | { dueDate: Date | null }
  | { estimatedTime: number | null }
  | { repeat: string | null };

/** A record's fields without the absent ones. */
const present = (record: object) => Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined));

/** The task as created here, under its local id: the server keeps that id, or answers 409. */
export function sendTaskCreation(task: Stored<Task>): Promise<void> {
  return queueChange({ method: "POST", path: "/api/tasks", body: present(task), table: "tasks", recordId: task.id, creation: true });
}

export function sendTaskUpdate(id: Id, change: TaskChange): Promise<void> {
  return queueChange({ method: "PATCH", path: `/api/tasks/${id}`, body: change, table: "tasks", recordId: id });
}

export function sendTaskDeletion(id: Id): Promise<void> {
  return queueChange({ method: "DELETE", path: `/api/tasks/${id}`, table: "tasks", recordId: id });
}

export function sendProjectCreation(project: Stored<Project>): Promise<void> {
  return queueChange({ method: "POST", path: "/api/projects", body: present(project), table: "projects", recordId: project.id, creation: true });
}

/** A colour or type left out is not sent, and the server keeps its own. */
export function sendProjectUpdate(id: Id, project: Pick<Project, "name" | "description"> & Partial<Pick<Project, "color" | "type">>): Promise<void> {
  const { color, type } = project;
  const description = project.description?.trim();
  return queueChange({
    method: "PATCH",
    path: `/api/projects/${id}`,
    // A cleared description is sent as null: left out, the server would keep the old text and bring it back.
    body: { name: project.name.trim(), description: description || null, ...(color === undefined ? {} : { color }), ...(type === undefined ? {} : { type }) },
    table: "projects",
    recordId: id,
  });
}

export function sendProjectDeletion(id: Id): Promise<void> {
  return queueChange({ method: "DELETE", path: `/api/projects/${id}`, table: "projects", recordId: id });
}

/**
 * The new session goes with its local id: every later update names the session by that id, so a
 * server that numbered it otherwise would close the wrong session.
 */
export function sendSessionCreation(session: Session & { id: Id }): Promise<void> {
  const body = present({ id: session.id, taskId: session.taskId, start: session.start, end: session.end });
  return queueChange({ method: "POST", path: "/api/sessions", body, table: "sessions", recordId: session.id, creation: true });
}

/** New times of a session: the end when a timer closes it, the start and end when it is corrected. */
export function sendSessionUpdate(id: Id, change: { start?: Date; end?: Date }): Promise<void> {
  return queueChange({ method: "PATCH", path: `/api/sessions/${id}`, body: change, table: "sessions", recordId: id });
}

export function sendSessionDeletion(id: Id): Promise<void> {
  return queueChange({ method: "DELETE", path: `/api/sessions/${id}`, table: "sessions", recordId: id });
}

/**
 * A setting as the window stored it: the companion keeps its own copy for the tools, and passes on
 * those that travel to the person's other machines.
 */
export function sendSettingChange(key: string, value: unknown): Promise<void> {
  return queueChange({ method: "PUT", path: `/api/settings/${encodeURIComponent(key)}`, body: { value } });
}

export const clearDataPath = "/api/clear-data";

/** `origin` comes back in the server's `data_cleared` event (clearing.ts). */
export function sendClearData(origin: string): Promise<void> {
  return queueChange({ method: "POST", path: clearDataPath, body: { origin } });
}
