/** Records of ZandrelDB and their fixed vocabularies. Dates are Date values with millisecond precision. */

export const taskStatuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"] as const;
export type TaskStatus = (typeof taskStatuses)[number];

export const taskPriorities = ["low", "medium", "high", "critical"] as const;
export type TaskPriority = (typeof taskPriorities)[number];
export const defaultTaskPriority: TaskPriority = "medium";

export const projectTypes = ["active_project", "project_idea"] as const;
export type ProjectType = (typeof projectTypes)[number];
export const defaultProjectType: ProjectType = "active_project";

export const notificationTypes = ["info", "success", "warning", "error"] as const;
export type NotificationType = (typeof notificationTypes)[number];
export const defaultNotificationType: NotificationType = "info";

export const activityEntityTypes = ["task", "project", "system"] as const;
export type ActivityEntityType = (typeof activityEntityTypes)[number];

export type Id = number;

export interface TaskLink {
  label: string;
  url: string;
}

export interface Task {
  id?: Id;
  title: string;
  description?: string;
  status: TaskStatus;
  priority: TaskPriority;
  projectId?: Id;
  dependencies: Id[];
  links?: TaskLink[];
  tags?: string[];
  dueDate?: Date;
  /** Milliseconds; 0 reads as no estimate. */
  estimatedTime?: number;
  /** An RFC 5545 RRULE without its "RRULE:" prefix ("FREQ=WEEKLY;BYDAY=MO"); absent: does not repeat. */
  repeat?: string;
  /** The occurrence made when this repeating task became done; done again makes no other. */
  nextOccurrenceId?: Id;
  createdAt: Date;
  updatedAt: Date;
}

export interface Project {
  id?: Id;
  name: string;
  /** "#" and six hexadecimal digits. */
  color: string;
  type: ProjectType;
  description?: string;
  createdAt: Date;
}

/** One timed interval of work; open while `end` is absent. */
export interface Session {
  id?: Id;
  taskId: Id;
  start: Date;
  end?: Date;
}

export interface SettingEntry {
  id?: Id;
  key: string;
  value: unknown;
}

export interface AppNotification {
  id?: Id;
  title: string;
  message: string;
  type: NotificationType;
  read: boolean;
  createdAt: Date;
}

export interface ActivityLog {
  id?: Id;
  action: string;
  title: string;
  detail?: string;
  entityType?: ActivityEntityType;
  entityId?: Id;
  createdAt: Date;
}

/** A record as read back from its table: the id is always there. */
export type Stored<T extends { id?: Id }> = T & { id: Id };

/** The tables whose records the companion server keeps too. */
export type SyncedTable = "tasks" | "projects" | "sessions";

/**
 * A change waiting to reach the companion server, kept in the same transaction as the local write
 * it describes and removed once the server has answered it. `seq` orders the entries.
 */
export interface OutboxEntry {
  seq?: number;
  method: "POST" | "PUT" | "PATCH" | "DELETE";
  path: string;
  body?: unknown;
  /** The record the change is about; none for clearing all data. */
  table?: SyncedTable;
  recordId?: Id;
  /** The record's creation: answered with 409 when the server holds another record under the id. */
  creation?: boolean;
}

/** A record imported from another tool: `key` is the format and the record's id there. */
export interface ImportSource {
  key: string;
  table: "tasks" | "sessions";
  recordId: Id;
}
