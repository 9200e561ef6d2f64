// The companion server's snake-case records mapped to local ones. A record whose required fields
// are missing or of the wrong type is refused as a whole (MalformedRecord), so nothing half-formed
// is ever stored; optional fields of the wrong type are left out.
import { isRepeatRule } from "../store/repeat-rule";
import { shownProjectColor } from "../store/project-color";
import {
  activityEntityTypes,
  projectTypes,
  taskPriorities,
  taskStatuses,
  type ActivityEntityType,
  type ActivityLog,
  type Id,
  type Project,
  type ProjectType,
  type Session,
  type Stored,
  type Task,
  type TaskLink,
  type TaskPriority,
  type TaskStatus,
} from "../store/types";

export class MalformedRecord extends Error {
  constructor(what: string, value: unknown) {
    super(`malformed ${what}: ${safeJson(value)}`);
    this.name = "MalformedRecord";
  }
}

function safeJson(value: unknown): string {
  try {
    return JSON.stringify(value)?.slice(0, 200) ?? String(value);
  } catch {
    return String(value);
  }
}

type ServerRecord = Record<string, unknown>;

export function isRecord(value: unknown): value is ServerRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function isId(value: unknown): value is Id {
  return Number.isSafeInteger(value) && (value as number) > 0;
}

const oneOf =
  <T extends string>(values: readonly T[]) =>
  (value: unknown): value is T =>
    typeof value === "string" && (values as readonly string[]).includes(value);
export const isTaskStatus = oneOf<TaskStatus>(taskStatuses);
const isTaskPriority = oneOf<TaskPriority>(taskPriorities);
const isProjectType = oneOf<ProjectType>(projectTypes);
const isActivityEntityType = oneOf<ActivityEntityType>(activityEntityTypes);

/** A list as is; a text parsed as JSON (whatever it holds), or the fallback when that fails; else the fallback. */
export function parseJsonList<T>(value: unknown, fallback: T): unknown {
  if (Array.isArray(value)) return value;
  if (typeof value === "string") {
    try {
      return JSON.parse(value);
    } catch {
      return fallback;
    }
  }
  return fallback;
}

/** `parseJsonList`, keeping only the elements a reader can use; anything but a list gives none. */
function listOf<T>(value: unknown, keep: (element: unknown) => T | undefined): T[] {
  const parsed = parseJsonList(value, []);
  if (!Array.isArray(parsed)) return [];
  const kept: T[] = [];
  for (const element of parsed) {
    const item = keep(element);
    if (item !== undefined) kept.push(item);
  }
  return kept;
}

const optionalText = (value: unknown) => (typeof value === "string" ? value : undefined);
const optionalId = (value: unknown) => (isId(value) ? value : undefined);

/** A date from ISO text; text that is no date gives an invalid date, which is stored as such. */
function dateFrom(value: unknown): Date {
  return new Date(typeof value === "string" || typeof value === "number" ? value : NaN);
}
const optionalDate = (value: unknown) => (value === null || value === undefined || value === "" ? undefined : dateFrom(value));

function withoutAbsent<T extends object>(record: T): T {
  for (const key of Object.keys(record) as (keyof T)[]) if (record[key] === undefined) delete record[key];
  return record;
}

function checked<T>(ok: boolean, what: string, value: unknown, build: () => T): T {
  if (!ok) throw new MalformedRecord(what, value);
  return build();
}

export function taskFromServer(server: unknown): Stored<Task> {
  return checked(
    isRecord(server) && isId(server.id) && typeof server.title === "string" && isTaskStatus(server.status) && isTaskPriority(server.priority),
    "task",
    server,
    () => {
      const s = server as ServerRecord;
      const estimate = s.estimated_time;
      return withoutAbsent<Stored<Task>>({
        id: s.id as Id,
        title: s.title as string,
        description: optionalText(s.description),
        status: s.status as TaskStatus,
        priority: s.priority as TaskPriority,
        projectId: optionalId(s.project_id),
        dependencies: [...new Set(listOf(s.dependencies, (d) => (isId(d) ? d : undefined)))],
        links: listOf<TaskLink>(s.links, (l) =>
          isRecord(l) && typeof l.url === "string" ? { label: typeof l.label === "string" ? l.label : l.url, url: l.url } : undefined,
        ),
        tags: [...new Set(listOf(s.tags, (t) => (typeof t === "string" ? t : undefined)))],
        dueDate: optionalDate(s.due_date),
        estimatedTime: typeof estimate === "number" && Number.isFinite(estimate) ? estimate : undefined,
        repeat: isRepeatRule(s.repeat) ? s.repeat : undefined,
        nextOccurrenceId: optionalId(s.next_occurrence_id),
        createdAt: dateFrom(s.created_at),
        updatedAt: dateFrom(s.updated_at),
      });
    },
  );
}

export function projectFromServer(server: unknown): Stored<Project> {
  return checked(
    isRecord(server) && isId(server.id) && typeof server.name === "string",
    "project",
    server,
    () => {
      const s = server as ServerRecord;
      return withoutAbsent<Stored<Project>>({
        id: s.id as Id,
        name: s.name as string,
        color: shownProjectColor(s.color),
        // Projects without a type are worked-on projects, as in the version-2 upgrade.
        type: isProjectType(s.type) ? s.type : "active_project",
        description: optionalText(s.description),
        createdAt: dateFrom(s.created_at),
      });
    },
  );
}

export function sessionFromServer(server: unknown): Stored<Session> {
  return checked(isRecord(server) && isId(server.id) && isId(server.task_id), "session", server, () => {
    const s = server as ServerRecord;
    return withoutAbsent<Stored<Session>>({
      id: s.id as Id,
      taskId: s.task_id as Id,
      start: dateFrom(s.start),
      end: optionalDate(s.end),
    });
  });
}

/**
 * The key a companion's activity entry is kept under. The window numbers its own entries 1, 2, 3…
 * and so does the companion: kept under the negated number, the companion's entries never replace
 * the window's, and one that arrives again (by event and by snapshot) replaces only itself.
 */
export const companionActivityKey = (serverId: Id): Id => -serverId;

export function activityFromServer(server: unknown): Stored<ActivityLog> {
  return checked(
    isRecord(server) && isId(server.id) && typeof server.action === "string" && typeof server.title === "string",
    "activity entry",
    server,
    () => {
      const s = server as ServerRecord;
      return withoutAbsent<Stored<ActivityLog>>({
        id: companionActivityKey(s.id as Id),
        action: s.action as string,
        title: s.title as string,
        detail: optionalText(s.detail),
        entityType: isActivityEntityType(s.entity_type) ? s.entity_type : undefined,
        entityId: optionalId(s.entity_id),
        createdAt: dateFrom(s.created_at),
      });
    },
  );
}
