// Local records in the companion server's snapshot form (snake case; absent fields as null; dates
// as ISO 8601 UTC text, an unreadable date as null), the inverse of the mappings in mappings.ts.
import { dateTime } from "../time/format";
import type { Project, Session, Stored, Task } from "../store/types";

const iso = (date: Date | undefined) => (date === undefined || Number.isNaN(dateTime(date)) ? null : date.toISOString());

export const taskToServer = (task: Stored<Task>) => ({
  id: task.id,
  title: task.title,
  description: task.description ?? null,
  status: task.status,
  priority: task.priority,
  project_id: task.projectId ?? null,
  dependencies: task.dependencies ?? [],
  links: task.links ?? [],
  tags: task.tags ?? [],
  due_date: iso(task.dueDate),
  estimated_time: task.estimatedTime ?? null,
  repeat: task.repeat ?? null,
  next_occurrence_id: task.nextOccurrenceId ?? null,
  created_at: iso(task.createdAt),
  updated_at: iso(task.updatedAt),
});

export const projectToServer = (project: Stored<Project>) => ({
  id: project.id,
  name: project.name,
  description: project.description ?? null,
  color: project.color,
  type: project.type,
  created_at: iso(project.createdAt),
});

export const sessionToServer = (session: Stored<Session>) => ({
  id: session.id,
  task_id: session.taskId,
  start: iso(session.start),
  end: iso(session.end),
});

/** Every task, project and session as the snapshot delivers them. */
export const snapshotOf = (tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[], sessions: readonly Stored<Session>[]) => ({
  tasks: tasks.map(taskToServer),
  projects: projects.map(projectToServer),
  sessions: sessions.map(sessionToServer),
});
