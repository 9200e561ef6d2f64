import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { addNotification } from "../store/notifications";
import { storedSetting, writeSetting } from "../store/settings";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { serverTask } from "../test/server-records";
import { clearAllData, replaceAllData } from "./clearing";
import { applyEvent } from "./events";
import { withOutbox } from "./outbox";
import { sendTaskCreation, sendTaskDeletion, sendTaskUpdate } from "./write-through";

const context = { address: "http://localhost:3456/events" };
const event = (name: "task_created" | "data_cleared", payload: unknown) => applyEvent(name, JSON.stringify({ payload }), context);
const queued = async () => (await db.outbox.orderBy("seq").toArray()).map((e) => `${e.method} ${e.path}`);
const originOfClear = async () => ((await db.outbox.orderBy("seq").first())?.body as { origin: string }).origin;

beforeEach(async () => {
  await resetDatabase();
  // Nothing answers: what is queued stays queued.
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function someData() {
  const task = await addTask({ title: "mine" });
  await addSession(task.id, new Date());
  await db.projects.add({ name: "p", color: "#000000", type: "active_project", createdAt: new Date() });
  await addNotification("a", "b");
  await db.activityLogs.add({ action: "x", title: "y", createdAt: new Date() });
  await writeSetting("systemName", "KEEP");
  await withOutbox([db.tasks], () => sendTaskUpdate(task.id, { title: "waiting" }));
  return task;
}

describe("clearing all data", () => {
  it("empties five tables and queues one clear in place of the changes it supersedes", async () => {
    await someData();
    await clearAllData();
    for (const table of [db.tasks, db.projects, db.sessions, db.notifications, db.activityLogs]) expect(await table.count()).toBe(0);
    expect(await storedSetting("systemName")).toBe("KEEP");
    expect(await queued()).toEqual(["POST /api/clear-data"]);
    expect(await originOfClear()).toMatch(/^w-[0-9a-f]{16}$/);
  });

  it("holds back streamed records until its own echo, which clears nothing, and stores them after it", async () => {
    await someData();
    await clearAllData();
    const origin = await originOfClear();
    await event("task_created", serverTask({ id: 1, title: "from before the clear" }));
    expect(await db.tasks.count()).toBe(0);
    const after = await addTask({ title: "made after the clear" });
    await event("data_cleared", { origin });
    await event("task_created", serverTask({ id: 40, title: "from after the clear" }));
    expect((await db.tasks.toArray()).map((t) => t.id).sort()).toEqual([after.id, 40]);
  });

  it("another tool's clear keeps only our records still waiting to be created", async () => {
    const task = await someData();
    const waiting = await addTask({ title: "not yet sent" });
    await withOutbox([db.tasks], () => sendTaskCreation(waiting));
    await event("data_cleared", { origin: "someone else" });
    await applyEvent("data_cleared", "", context);
    expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["not yet sent"]);
    expect(await db.tasks.get(task.id)).toBeUndefined();
    for (const table of [db.projects, db.sessions, db.notifications, db.activityLogs]) expect(await table.count()).toBe(0);
    expect(await queued()).toEqual([`PATCH /api/tasks/${task.id}`, "POST /api/tasks"]);
  });
});

describe("replacing all data", () => {
  const fill = async () => {
    const project = await db.projects.add({ name: "Sample", color: "#00fbfb", type: "active_project", createdAt: new Date() });
    const task = await addTask({ title: "sample task", projectId: project });
    await addSession(task.id, new Date());
  };

  it("queues the clear, then every new record's creation under its id", async () => {
    const old = await someData();
    await replaceAllData(fill);
    const task = (await db.tasks.toArray())[0]!;
    expect(task.id).toBeGreaterThan(old.id);
    expect(await queued()).toEqual(["POST /api/clear-data", "POST /api/projects", "POST /api/tasks", "POST /api/sessions"]);
    const bodies = (await db.outbox.orderBy("seq").toArray()).slice(1).map((e) => (e.body as { id: number }).id);
    expect(bodies).toEqual([task.projectId, task.id, (await db.sessions.toArray())[0]!.id]);
    expect(await db.notifications.count()).toBe(1);
    expect(await db.activityLogs.count()).toBe(1);
  });

  it("changes nothing on either side when filling fails part-way", async () => {
    const old = await someData();
    await withOutbox([db.tasks], () => sendTaskDeletion(999));
    const before = await queued();
    await expect(
      replaceAllData(async () => {
        await fill();
        throw new Error("disk full");
      }),
    ).rejects.toThrow("disk full");
    expect((await db.tasks.toArray()).map((t) => t.id)).toEqual([old.id]);
    expect(await db.sessions.count()).toBe(1);
    expect(await queued()).toEqual(before);
    // Nothing was cleared, so nothing is held back either.
    await event("task_created", serverTask({ id: 50 }));
    expect(await db.tasks.get(50)).toBeDefined();
  });
});
