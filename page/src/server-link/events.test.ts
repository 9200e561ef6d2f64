import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { storedSetting } from "../store/settings";
import { addNotification } from "../store/notifications";
import { logActivity } from "../store/activity";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { serverProject, serverSession, serverTask } from "../test/server-records";
import { applyEvent, eventNames, type EventName } from "./events";

const context = { address: "http://localhost:3456/events" };
const apply = (name: EventName, payload: unknown) => applyEvent(name, JSON.stringify({ payload }), context);

beforeEach(resetDatabase);
afterEach(() => vi.restoreAllMocks());

describe("the twenty-two events", () => {
  it("are all handled", () => {
    expect(eventNames).toHaveLength(22);
  });

  it("connected logs the stream's address and stores nothing", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    expect(applyEvent("connected", "not even JSON", context)).toBeUndefined();
    expect(log).toHaveBeenCalledWith("[useSync] SSE connected to", context.address);
  });

  it.each(["task_created", "task_updated", "task_status_changed", "task_completed", "task_partial_done"] as const)(
    "%s puts the task whole",
    async (name) => {
      vi.spyOn(console, "log").mockImplementation(() => undefined);
      await db.tasks.put({ ...(await addTask({ title: "old", tags: ["stale"] })), id: 7 });
      await apply(name, serverTask({ tags: undefined }));
      const task = await db.tasks.get(7);
      expect(task?.title).toBe("Write the report");
      expect(task?.tags).toEqual([]);
    },
  );

  it("task_created and task_updated log as they go", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    await apply("task_created", serverTask());
    await apply("task_updated", serverTask());
    expect(log.mock.calls).toEqual([
      ["[useSync] putting task:", 7, "Write the report"],
      ["[useSync] task_updated event received"],
    ]);
  });

  it("task_deleted removes the task and leaves its sessions", async () => {
    const task = await addTask();
    await addSession(task.id, new Date());
    await apply("task_deleted", { id: task.id });
    expect(await db.tasks.get(task.id)).toBeUndefined();
    expect(await db.sessions.count()).toBe(1);
  });

  it("tasks_bulk_created puts every task", async () => {
    await apply("tasks_bulk_created", { tasks: [serverTask({ id: 1 }), serverTask({ id: 2, title: "Two" })] });
    expect((await db.tasks.toArray()).map((t) => [t.id, t.title])).toEqual([
      [1, "Write the report"],
      [2, "Two"],
    ]);
  });

  it("project_created puts the project, waits, and logs the count", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    await apply("project_created", serverProject());
    expect((await db.projects.get(2))?.name).toBe("Atlas");
    expect(log.mock.calls.map((c) => c[0])).toEqual([
      "[useSync] project_created event received",
      "[useSync] putting project:",
      "[useSync] project stored; projects now:",
    ]);
    expect(log.mock.calls[2]?.[1]).toBe(1);
  });

  it("project_created logs a failed put", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    vi.spyOn(db.projects, "bulkPut").mockRejectedValueOnce(new Error("no room"));
    await apply("project_created", serverProject());
    expect(log.mock.calls.at(-1)?.[0]).toBe("[useSync] project put FAILED:");
  });

  it("project_updated replaces the project; project_deleted removes it and leaves its tasks linked", async () => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    await apply("project_created", serverProject());
    await apply("project_updated", serverProject({ name: "Atlas II", description: null }));
    expect(await db.projects.get(2)).not.toHaveProperty("description");
    const task = await addTask({ projectId: 2 });
    await apply("project_deleted", { id: 2 });
    expect(await db.projects.count()).toBe(0);
    expect((await db.tasks.get(task.id))?.projectId).toBe(2);
  });

  it.each([
    ["timer_started", "in_progress"],
    ["timer_paused", "paused"],
  ] as const)("%s stores the session and sets the task to %s with a new updatedAt", async (name, status) => {
    const task = await addTask({ status: "not_started" });
    await apply(name, { session: serverSession({ task_id: task.id }), task_id: task.id });
    const stored = await db.tasks.get(task.id);
    expect(stored?.status).toBe(status);
    expect(stored!.updatedAt.getTime()).toBeGreaterThan(task.updatedAt.getTime());
    expect((await db.sessions.get(30))?.taskId).toBe(task.id);
  });

  it("timer_paused with only a task id changes the task and stores no session", async () => {
    const task = await addTask({ status: "in_progress" });
    await apply("timer_paused", { task_id: task.id });
    expect((await db.tasks.get(task.id))?.status).toBe("paused");
    expect(await db.sessions.count()).toBe(0);
  });

  it("timer_stopped sets the named status, and changes no task without one", async () => {
    const task = await addTask({ status: "in_progress" });
    await apply("timer_stopped", { session: serverSession({ end: "2026-12-02T10:00:00.000Z" }), task_id: task.id });
    expect((await db.tasks.get(task.id))?.status).toBe("in_progress");
    expect((await db.sessions.get(30))?.end).toEqual(new Date("2026-12-02T10:00:00.000Z"));
    await apply("timer_stopped", { task_id: task.id, task_status: "partial_done" });
    expect((await db.tasks.get(task.id))?.status).toBe("partial_done");
  });

  it("session_updated replaces the session and session_deleted removes it, the kept totals following both", async () => {
    const task = await addTask();
    const session = await addSession(task.id, new Date("2026-12-02T09:00:00.000Z"), new Date("2026-12-02T10:00:00.000Z"));
    const totalOf = async () => (await db.sessionTotals.get(task.id))?.closed;
    expect(await totalOf()).toBe(3_600_000);
    await apply("session_updated", serverSession({ id: session.id, task_id: task.id, start: "2026-12-02T08:30:00.000Z", end: "2026-12-02T10:00:00.000Z" }));
    expect(await db.sessions.get(session.id)).toEqual({ ...session, start: new Date("2026-12-02T08:30:00.000Z") });
    expect(await totalOf()).toBe(5_400_000);
    await apply("session_deleted", { id: session.id });
    expect(await db.sessions.count()).toBe(0);
    expect(await totalOf()).toBeUndefined();
    expect((await db.timeTotals.toArray()).filter((row) => row.count > 0)).toEqual([]);
  });

  it("settings_saved stores the value as it came, adding a record for a new key", async () => {
    await apply("settings_saved", { key: "notificationInterval", value: 0 });
    await apply("settings_saved", { key: "notificationInterval", value: 5 });
    await apply("settings_saved", { value: 99 });
    expect(await storedSetting("notificationInterval")).toBe(5);
    expect(await db.settings.count()).toBe(1);
  });

  it("notifications_all_read and notifications_cleared act on every notification", async () => {
    await addNotification("a", "b");
    await addNotification("c", "d");
    await applyEvent("notifications_all_read", "", context);
    expect(await db.notifications.filter((n) => !n.read).count()).toBe(0);
    await applyEvent("notifications_cleared", "", context);
    expect(await db.notifications.count()).toBe(0);
  });

  it("activity_logged stores entries of any action beside the window's own; activity_cleared removes them all", async () => {
    const own = await logActivity("task_created", "Created: mine");
    await apply("activity_logged", { id: own, action: "tag_added", title: "Tag added", created_at: "2026-12-01T00:00:00.000Z" });
    await apply("activity_logged", { id: own, action: "tag_added", title: "Tag added", created_at: "2026-12-01T00:00:00.000Z" });
    expect((await db.activityLogs.get(own))?.title).toBe("Created: mine");
    expect(await db.activityLogs.count()).toBe(2);
    // The window's next entry still takes the next number of its own.
    expect(await logActivity("task_created", "Created: next")).toBe(own + 1);
    await applyEvent("activity_cleared", "", context);
    expect(await db.activityLogs.count()).toBe(0);
  });

  it("data_cleared empties five tables and keeps the settings", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const task = await addTask();
    await addSession(task.id, new Date());
    await db.projects.add({ name: "p", color: "#000000", type: "active_project", createdAt: new Date() });
    await addNotification("a", "b");
    await db.activityLogs.add({ action: "x", title: "y", createdAt: new Date() });
    await db.settings.add({ key: "systemName", value: "KEEP" });
    await applyEvent("data_cleared", "", context);
    for (const table of [db.tasks, db.projects, db.sessions, db.notifications, db.activityLogs]) expect(await table.count()).toBe(0);
    expect(await storedSetting("systemName")).toBe("KEEP");
    expect(log).toHaveBeenCalledWith("[useSync] data_cleared: all tables cleared");
  });
});

describe("bad input", () => {
  const malformed: [string, EventName, string][] = [
    ["data that is not JSON", "task_created", "{payload:"],
    ["no payload", "task_created", "{}"],
    ["a null payload", "task_updated", '{"payload":null}'],
    ["a false payload", "task_completed", '{"payload":false}'],
    ["a number as payload", "task_created", '{"payload":5}'],
    ["a list as payload", "task_created", '{"payload":[1,2]}'],
    ["JSON null", "task_created", "null"],
    ["a task without an id", "task_created", JSON.stringify({ payload: serverTask({ id: null }) })],
    ["a task with an unknown status", "task_updated", JSON.stringify({ payload: serverTask({ status: "archived" }) })],
    ["a deletion without an id", "task_deleted", '{"payload":{}}'],
    ["a deletion with a text id", "task_deleted", '{"payload":{"id":"7"}}'],
    ["a bulk creation without tasks", "tasks_bulk_created", '{"payload":{}}'],
    ["a bulk creation with one bad task", "tasks_bulk_created", JSON.stringify({ payload: { tasks: [serverTask({ id: 1 }), serverTask({ id: "x" })] } })],
    ["a bulk creation whose tasks are not a list", "tasks_bulk_created", '{"payload":{"tasks":"many"}}'],
    ["a project without a name", "project_created", '{"payload":{"id":3,"color":"#fff"}}'],
    ["a timer event with a bad session", "timer_started", JSON.stringify({ payload: { session: { id: 1 }, task_id: 7 } })],
    ["a timer event with a bad task id", "timer_paused", JSON.stringify({ payload: { session: serverSession(), task_id: "7" } })],
    ["a stop with an unknown status", "timer_stopped", JSON.stringify({ payload: { session: serverSession(), task_id: 7, task_status: "gone" } })],
    ["a setting with a numeric key", "settings_saved", '{"payload":{"key":5,"value":1}}'],
    ["an activity entry without a title", "activity_logged", '{"payload":{"id":1,"action":"x"}}'],
  ];

  it.each(malformed)("drops the one event for %s and writes nothing", async (_, name, data) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    const task = await addTask({ status: "not_started" });
    await db.tasks.put({ ...task, id: 7 });
    const before = await snapshotOfTables();
    await applyEvent(name, data, context);
    await new Promise((r) => setTimeout(r, 10));
    expect(await snapshotOfTables()).toEqual(before);
  });

  it("survives a storm of random payloads, storing only records that are whole", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const random = seeded(20261215);
    const writes: Promise<unknown>[] = [];
    for (let i = 0; i < 600; i++) {
      const name = eventNames[Math.floor(random() * eventNames.length)]!;
      if (name === "data_cleared" || name === "activity_cleared" || name === "notifications_cleared") continue;
      const data = random() < 0.1 ? randomText(random) : JSON.stringify({ payload: randomValue(random, 3) });
      const write = applyEvent(name, data, context);
      if (write) writes.push(write);
    }
    await Promise.all(writes);
    for (const task of await db.tasks.toArray()) {
      expect(Number.isSafeInteger(task.id)).toBe(true);
      expect(typeof task.title).toBe("string");
      expect(Array.isArray(task.dependencies)).toBe(true);
      expect(task.dependencies.every((d) => Number.isSafeInteger(d))).toBe(true);
      expect(task.createdAt).toBeInstanceOf(Date);
    }
    for (const session of await db.sessions.toArray()) {
      expect(Number.isSafeInteger(session.taskId)).toBe(true);
      expect(session.start).toBeInstanceOf(Date);
    }
  });
});

async function snapshotOfTables() {
  return Promise.all([db.tasks, db.projects, db.sessions, db.settings, db.notifications, db.activityLogs].map((t) => t.toArray()));
}

function seeded(seed: number) {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
    return state / 2_147_483_648;
  };
}

const keys = ["id", "title", "status", "priority", "task_id", "start", "end", "session", "tasks", "key", "value", "name", "color", "action", "dependencies", "created_at", "task_status"];

function randomValue(random: () => number, depth: number): unknown {
  const kind = Math.floor(random() * (depth > 0 ? 9 : 7));
  switch (kind) {
    case 0: return null;
    case 1: return random() < 0.5;
    case 2: return Math.floor(random() * 20) - 2;
    case 3: return random() * 100;
    case 4: return ["in_progress", "done", "x", "", "2026-01-01T00:00:00Z", "[1,2]"][Math.floor(random() * 6)];
    case 5: return undefined;
    case 6: return "#00fbfb";
    case 7: return Array.from({ length: Math.floor(random() * 4) }, () => randomValue(random, depth - 1));
    default: {
      const object: Record<string, unknown> = {};
      for (let i = Math.floor(random() * 8); i > 0; i--) object[keys[Math.floor(random() * keys.length)]!] = randomValue(random, depth - 1);
      return object;
    }
  }
}

function randomText(random: () => number) {
  return Array.from({ length: Math.floor(random() * 20) }, () => String.fromCharCode(32 + Math.floor(random() * 90))).join("");
}
