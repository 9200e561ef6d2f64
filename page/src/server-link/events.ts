// What each event of the companion server's stream does to ZandrelDB. Every handler checks and
// maps its whole payload before it writes anything, so a malformed event is dropped whole.
import { db } from "../store/db";
import { writeSetting } from "../store/settings";
import type { Id, TaskStatus } from "../store/types";
import { isOwnClear } from "./clearing";
import { clearFromServer, deleteFromServer, putFromServer, updateFromServer } from "./merge";
import {
  activityFromServer,
  isId,
  isRecord,
  isTaskStatus,
  MalformedRecord,
  projectFromServer,
  sessionFromServer,
  taskFromServer,
} from "./mappings";

type Payload = Record<string, unknown>;

interface EventHandler {
  /** False for events whose data the page does not read. */
  readsPayload: boolean;
  /** Runs after the payload was found present; the returned promise is not waited for by the stream. */
  apply(payload: Payload, context: { address: string }): Promise<unknown> | void;
}

// Tasks, projects and sessions merge (merge.ts): changes waiting here are never overwritten.
const putTask = (payload: Payload) => putFromServer("tasks", [taskFromServer(payload)]);

function idOf(payload: Payload): Id | undefined {
  return isId(payload.id) ? payload.id : undefined;
}

/** `timer_started`, `timer_paused`: store the session if any, set the task's status if named. */
function timerEvent(status: TaskStatus): EventHandler {
  return {
    readsPayload: true,
    apply(payload) {
      const session = payload.session === undefined || payload.session === null ? undefined : sessionFromServer(payload.session);
      const taskId = payload.task_id === undefined || payload.task_id === null ? undefined : checkedId(payload.task_id);
      return Promise.all([
        session && putFromServer("sessions", [session]),
        taskId !== undefined && updateFromServer("tasks", taskId, { status, updatedAt: new Date() }),
      ]);
    },
  };
}

function checkedId(value: unknown): Id {
  if (!isId(value)) throw new MalformedRecord("id", value);
  return value;
}

export const eventHandlers = {
  connected: {
    readsPayload: false,
    apply(_, { address }) {
      console.log("[useSync] SSE connected to", address);
    },
  },
  task_created: {
    readsPayload: true,
    apply(payload) {
      const task = taskFromServer(payload);
      console.log("[useSync] putting task:", task.id, task.title);
      return putFromServer("tasks", [task]);
    },
  },
  task_updated: { readsPayload: true, apply: putTask },
  task_status_changed: { readsPayload: true, apply: putTask },
  task_completed: { readsPayload: true, apply: putTask },
  task_partial_done: { readsPayload: true, apply: putTask },
  task_deleted: {
    readsPayload: true,
    apply(payload) {
      const id = idOf(payload);
      return id === undefined ? undefined : deleteFromServer("tasks", id);
    },
  },
  tasks_bulk_created: {
    readsPayload: true,
    apply(payload) {
      if (payload.tasks === undefined || payload.tasks === null) return;
      if (!Array.isArray(payload.tasks)) throw new MalformedRecord("task list", payload.tasks);
      return putFromServer("tasks", payload.tasks.map(taskFromServer));
    },
  },
  project_created: {
    readsPayload: true,
    async apply(payload) {
      const project = projectFromServer(payload);
      console.log("[useSync] putting project:", project.id, project.name);
      try {
        await putFromServer("projects", [project]);
        console.log("[useSync] project stored; projects now:", await db.projects.count());
      } catch (error) {
        console.log("[useSync] project put FAILED:", error);
      }
    },
  },
  project_updated: {
    readsPayload: true,
    apply(payload) {
      return putFromServer("projects", [projectFromServer(payload)]);
    },
  },
  project_deleted: {
    readsPayload: true,
    apply(payload) {
      const id = idOf(payload);
      return id === undefined ? undefined : deleteFromServer("projects", id);
    },
  },
  timer_started: timerEvent("in_progress"),
  timer_paused: timerEvent("paused"),
  timer_stopped: {
    readsPayload: true,
    apply(payload) {
      const session = payload.session === undefined || payload.session === null ? undefined : sessionFromServer(payload.session);
      const taskId = payload.task_id === undefined || payload.task_id === null ? undefined : checkedId(payload.task_id);
      const hasStatus = payload.task_status !== undefined && payload.task_status !== null;
      if (hasStatus && !isTaskStatus(payload.task_status)) throw new MalformedRecord("task status", payload.task_status);
      return Promise.all([
        session && putFromServer("sessions", [session]),
        taskId !== undefined && hasStatus && updateFromServer("tasks", taskId, { status: payload.task_status as TaskStatus, updatedAt: new Date() }),
      ]);
    },
  },
  session_updated: {
    readsPayload: true,
    apply(payload) {
      return putFromServer("sessions", [sessionFromServer(payload)]);
    },
  },
  session_deleted: {
    readsPayload: true,
    apply(payload) {
      const id = idOf(payload);
      return id === undefined ? undefined : deleteFromServer("sessions", id);
    },
  },
  settings_saved: {
    readsPayload: true,
    apply(payload) {
      if (payload.key === undefined || payload.key === null) return;
      if (typeof payload.key !== "string") throw new MalformedRecord("setting key", payload.key);
      return writeSetting(payload.key, payload.value);
    },
  },
  notifications_cleared: { readsPayload: false, apply: () => db.notifications.clear() },
  notifications_all_read: {
    readsPayload: false,
    apply: () => db.notifications.filter((n) => n.read === false).modify({ read: true }),
  },
  activity_logged: {
    readsPayload: true,
    apply(payload) {
      return db.activityLogs.put(activityFromServer(payload));
    },
  },
  activity_cleared: { readsPayload: false, apply: () => db.activityLogs.clear() },
  data_cleared: {
    // The payload is optional here: a clear that names no origin is another tool's.
    readsPayload: false,
    async apply(payload) {
      if (isOwnClear(payload.origin)) return;
      try {
        await clearFromServer();
        console.log("[useSync] data_cleared: all tables cleared");
      } catch (error) {
        console.log("[useSync] data_cleared failed:", error);
      }
    },
  },
} satisfies Record<string, EventHandler>;

export type EventName = keyof typeof eventHandlers;
export const eventNames = Object.keys(eventHandlers) as EventName[];

/** The payload of an event whose payload may be absent or anything at all. */
function optionalPayload(data: string): Payload {
  try {
    const message: unknown = JSON.parse(data);
    return isRecord(message) && isRecord(message.payload) ? message.payload : {};
  } catch {
    return {};
  }
}

/**
 * Applies one event as the stream delivered it (`data` is the raw text). Returns the write it
 * started, or undefined when the event was ignored. Data that is not JSON, or a payload of the
 * wrong shape, drops this one event with a console line and writes nothing.
 */
export function applyEvent(name: EventName, data: string, context: { address: string }): Promise<unknown> | undefined {
  const handler: EventHandler = eventHandlers[name];
  if (name === "task_updated") console.log("[useSync] task_updated event received");
  if (name === "project_created") console.log("[useSync] project_created event received");
  if (name === "project_updated") console.log("[useSync] project_updated event received");
  try {
    let payload: Payload = {};
    if (!handler.readsPayload) payload = optionalPayload(data);
    else {
      const message: unknown = JSON.parse(data);
      const raw = isRecord(message) ? message.payload : undefined;
      if (raw === undefined || raw === null || raw === false) return undefined;
      if (!isRecord(raw)) throw new MalformedRecord(`${name} payload`, raw);
      payload = raw;
    }
    const result = handler.apply(payload, context);
    return result ? Promise.resolve(result).catch(() => undefined) : undefined;
  } catch (error) {
    console.error(`[useSync] ${name} event dropped:`, error);
    return undefined;
  }
}
