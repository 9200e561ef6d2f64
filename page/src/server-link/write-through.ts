// Changes of tasks, projects and sessions, sent to the companion server after (deletions:
// before) the local write. Dates go as ISO 8601 UTC text with milliseconds (Date's JSON form);
// absent fields are left out, cleared fields are sent as null.
import type { Id, Project, Session, TaskLink, TaskPriority, TaskStatus } from "../store/types";
import { sendToServer } from "./base";

/** One changed field of a task, as stored locally; null for a cleared field. */
export type TaskChange =
  | { status: TaskStatus }
  | { title: string }
  | { description: string }
  | { priority: TaskPriority }
  | { projectId: Id | null }
  | { dependencies: Id[] }
  | { links: TaskLink[] }
  | { tags: string[] }
  | { dueDate: Date | null }
  | { estimatedTime: number | null };

export function sendTaskUpdate(id: Id, change: TaskChange): void {
  sendToServer(`/api/tasks/${id}`, "PATCH", change);
}

export function sendTaskDeletion(id: Id): void {
  sendToServer(`/api/tasks/${id}`, "DELETE");
}

export function sendProjectUpdate(id: Id, project: Pick<Project, "name" | "description" | "color" | "type">): void {
  const description = project.description?.trim();
  sendToServer(`/api/projects/${id}`, "PATCH", {
    name: project.name.trim(),
    ...(description ? { description } : {}),
    color: project.color,
    type: project.type,
  });
}

export function sendProjectDeletion(id: Id): void {
  sendToServer(`/api/projects/${id}`, "DELETE");
}

/**
 * The new session goes with its local id: every later update names the session by that id, so a
 * server that numbered it otherwise would close the wrong session.
 */
export function sendSessionCreation(session: Session & { id: Id }): void {
  sendToServer("/api/sessions", "POST", { id: session.id, taskId: session.taskId, start: session.start });
}

export function sendSessionUpdate(id: Id, change: { end: Date }): void {
  sendToServer(`/api/sessions/${id}`, "PATCH", change);
}

export function sendClearData(): void {
  sendToServer("/api/clear-data", "POST");
}
