import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { addTask, aStoredTask, resetDatabase } from "../../test/fixtures";
import { archivedTasks, completedCount, reopenTask } from "./archive";

beforeEach(async () => {
  await resetDatabase();
  // Nothing answers: what is queued for the companion stays queued.
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
});
afterEach(() => vi.unstubAllGlobals());

describe("the archive", () => {
  const at = (hour: number) => new Date(2026, 0, 5, hour);
  const done = [
    aStoredTask(1, { status: "done", updatedAt: at(10), projectId: 7 }),
    aStoredTask(2, { status: "done", updatedAt: at(11) }),
    aStoredTask(3, { status: "done", updatedAt: at(9), projectId: 8 }),
  ];

  it.each([
    ["all", "", [2, 1, 3]],
    ["unassigned", "", [2]],
    ["7", "", [1]],
    ["9", "", []],
    ["all", " t3 ", [3]],
    ["all", "RELAY", [1]],
    ["unassigned", "relay", []],
  ])("filtered by %s and %j lists %j, newest change first", (filter, search, ids) => {
    const withText = done.map((t) => (t.id === 1 ? { ...t, description: "Fix the radio relay" } : t));
    expect(archivedTasks(withText, filter, search).map((t) => t.id)).toEqual(ids);
  });

  it.each([
    [0, "0 tasks completed"],
    [1, "1 task completed"],
    [12, "12 tasks completed"],
  ])("counts %i as %s", (count, text) => expect(completedCount(count)).toBe(text));

  it("reopens a task in progress without a session, queuing only the status for the companion", async () => {
    const task = await addTask({ status: "done" });
    await reopenTask(task.id);
    const reopened = (await db.tasks.get(task.id))!;
    expect(reopened.status).toBe("in_progress");
    expect(reopened.updatedAt.getTime()).toBeGreaterThan(task.updatedAt.getTime());
    expect(await db.sessions.count()).toBe(0);
    expect((await db.outbox.toArray()).map(({ method, path, body }) => ({ method, path, body }))).toEqual([
      { method: "PATCH", path: `/api/tasks/${task.id}`, body: { status: "in_progress" } },
    ]);
  });
});
