import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { logActivity } from "../store/activity";
import { db } from "../store/db";
import { seedDemoData } from "./demo-data";
import { addNotification } from "../store/notifications";
import type { Stored, Task } from "../store/types";

const hour = 3_600_000;
const day = 24 * hour;

beforeEach(async () => {
  await resetDatabase();
  // Nothing answers: what is queued for the companion stays queued.
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const byTitle = async () => new Map(((await db.tasks.toArray()) as Stored<Task>[]).map((t) => [t.title, t]));

describe("seedDemoData", () => {
  it("replaces the user's records with five projects, fourteen tasks and sixteen sessions, two running", async () => {
    const mine = await addTask({ title: "mine" });
    await addSession(mine.id, new Date());
    await addNotification("kept", "a notification");
    await logActivity("task_created", "kept");
    const before = Date.now();
    await seedDemoData();

    const projects = await db.projects.toArray();
    expect(projects.map((p) => [p.name, p.type])).toEqual([
      ["Zandrel", "active_project"],
      ["CyberCore API", "active_project"],
      ["NeonVault", "active_project"],
      ["HoloBoard", "project_idea"],
      ["SyncMesh", "project_idea"],
    ]);
    const tasks = await byTitle();
    expect([...tasks.keys()]).toEqual([
      "Set up database schema",
      "Implement timer system",
      "Build dependency graph visualization",
      "Add analytics dashboard",
      "Implement notification system",
      "Design API schema with OpenAPI spec",
      "Implement authentication middleware",
      "Build CRUD endpoints for resources",
      "Set up CI/CD pipeline",
      "Research encryption algorithms",
      "Implement vault storage engine",
      "Build vault UI with master password",
      "Write project README files",
      "Set up shared lint config",
    ]);
    expect(tasks.get("Design API schema with OpenAPI spec")!.description).toBe("Full OpenAPI 3.1 specification for all endpoints.");
    expect(tasks.has("mine")).toBe(false);
    const statuses = [...tasks.values()].map((t) => t.status);
    expect(statuses.filter((s) => s === "done")).toHaveLength(5);
    expect(statuses.filter((s) => s === "in_progress")).toHaveLength(2);
    expect(new Set(statuses).size).toBe(6);
    expect(new Set([...tasks.values()].map((t) => t.priority)).size).toBe(4);

    const sessions = await db.sessions.toArray();
    expect(sessions).toHaveLength(16);
    const open = sessions.filter((s) => s.end === undefined);
    expect(open.map((s) => s.taskId).sort()).toEqual([tasks.get("Build dependency graph visualization")!.id, tasks.get("Build CRUD endpoints for resources")!.id].sort());
    expect(await db.notifications.count()).toBe(1);
    expect(await db.activityLogs.count()).toBe(1);

    // Times relative to the moment of seeding: T1 created 28 days ago, its first session from 9 to 11.5 hours later.
    const t1 = tasks.get("Set up database schema")!;
    expect(t1.createdAt.getTime()).toBeGreaterThanOrEqual(before - 28 * day);
    expect(t1.createdAt.getTime()).toBeLessThanOrEqual(Date.now() - 28 * day);
    const first = sessions.find((s) => s.taskId === t1.id)!;
    expect(first.start.getTime() - t1.createdAt.getTime()).toBe(9 * hour);
    expect(first.end!.getTime() - first.start.getTime()).toBe(2.5 * hour);
    expect(tasks.get("Build CRUD endpoints for resources")!.estimatedTime).toBe(12 * hour);
  });

  it("points dependencies at the ids actually issued, after earlier data, and leaves updatedAt as listed", async () => {
    for (let i = 0; i < 30; i++) await addTask();
    await seedDemoData();
    const tasks = await byTitle();
    const id = (title: string) => tasks.get(title)!.id;
    expect(id("Set up database schema")).toBeGreaterThan(30);
    expect(tasks.get("Add analytics dashboard")!.dependencies).toEqual([id("Implement timer system")]);
    expect(tasks.get("Implement notification system")!.dependencies).toEqual([id("Implement timer system"), id("Build dependency graph visualization")]);
    expect(tasks.get("Build CRUD endpoints for resources")!.dependencies).toEqual([id("Design API schema with OpenAPI spec"), id("Implement authentication middleware")]);
    expect(tasks.get("Set up CI/CD pipeline")!.dependencies).toEqual([id("Build CRUD endpoints for resources")]);
    expect(tasks.get("Build vault UI with master password")!.dependencies).toEqual([id("Implement vault storage engine")]);
    expect(tasks.get("Write project README files")!.projectId).toBeUndefined();
    const notifications = tasks.get("Implement notification system")!;
    expect(notifications.updatedAt.getTime()).toBe(notifications.createdAt.getTime());
  });

  it("seeded twice leaves one set, with new ids, and queues it for the companion", async () => {
    await seedDemoData();
    const first = Math.max(...(await db.tasks.toArray()).map((t) => t.id!));
    await seedDemoData();
    const ids = (await db.tasks.toArray()).map((t) => t.id!);
    expect(ids).toHaveLength(14);
    expect(Math.min(...ids)).toBeGreaterThan(first);
    const queued = (await db.outbox.orderBy("seq").toArray()).map((e) => `${e.method} ${e.path}`);
    // The second clear supersedes the first seeding's creations.
    expect(queued).toEqual([
      "POST /api/clear-data",
      "POST /api/clear-data",
      ...Array(5).fill("POST /api/projects"),
      ...Array(14).fill("POST /api/tasks"),
      ...Array(16).fill("POST /api/sessions"),
    ]);
  });

  it("changes nothing when a step fails", async () => {
    const mine = await addTask({ title: "mine" });
    vi.spyOn(db.sessions, "bulkAdd").mockRejectedValueOnce(new Error("disk full"));
    await expect(seedDemoData()).rejects.toThrow("disk full");
    expect((await db.tasks.toArray()).map((t) => t.id)).toEqual([mine.id]);
    expect(await db.projects.count()).toBe(0);
  });
});
