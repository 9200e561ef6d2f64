import { beforeEach, describe, expect, it } from "vitest";
import { addProject, addSession, addTask, resetDatabase } from "../test/fixtures";
import { db } from "./db";
import { liveStats, statsOf } from "./stats";

beforeEach(resetDatabase);

const at = (minute: number) => new Date(Date.UTC(2026, 0, 10, 12, minute));

describe("liveStats", () => {
  it("counts tasks by status in order of first occurrence and time by project, in project order", async () => {
    const alpha = await addProject({ name: "Alpha", color: "#00fbfb" });
    const beta = await addProject({ name: "Beta", color: "#ff6e84" });
    const t1 = await addTask({ status: "in_progress", projectId: beta.id });
    const t2 = await addTask({ status: "done", projectId: alpha.id });
    const t3 = await addTask({ status: "in_progress" });
    await addTask({ status: "done" });
    await addSession(t1.id, at(0), at(10));
    await addSession(t2.id, at(0), at(5));
    await addSession(t1.id, at(20), at(21));
    await addSession(t3.id, at(0), at(2));

    const stats = await liveStats();
    expect(stats.totalTasks).toBe(4);
    expect(stats.tasksCompleted).toBe(2);
    expect(stats.tasksInProgress).toBe(2);
    expect(Object.entries(stats.statusDistribution)).toEqual([
      ["in_progress", 2],
      ["done", 2],
    ]);
    expect(stats.totalFocusedTime).toBe(18 * 60_000);
    expect(stats.timePerProject).toEqual([
      { projectId: alpha.id, projectName: "Alpha", color: "#00fbfb", totalTime: 5 * 60_000 },
      { projectId: beta.id, projectName: "Beta", color: "#ff6e84", totalTime: 11 * 60_000 },
    ]);
  });

  it("counts sessions by their start within the range, both ends included, and tasks regardless", async () => {
    const task = await addTask();
    await addSession(task.id, at(9), at(20)); // started before the range
    await addSession(task.id, at(10), at(12)); // starts at the range's start
    await addSession(task.id, at(25), at(40)); // starts inside, ends after
    await addSession(task.id, at(30), at(31)); // starts at the range's end
    await addSession(task.id, at(31), at(32)); // after
    const stats = statsOf(await db.tasks.toArray(), await db.sessions.toArray(), [], { start: at(10), end: at(30) });
    expect(stats.totalFocusedTime).toBe((2 + 15 + 1) * 60_000);
    expect(stats.totalTasks).toBe(1);
  });

  it("keeps time of deleted tasks in the total only, and names a deleted project Unassigned", async () => {
    const gone = await addProject({ name: "Gone" });
    const orphan = await addTask({ projectId: gone.id });
    const deleted = await addTask({ projectId: gone.id });
    await addSession(orphan.id, at(0), at(3));
    await addSession(deleted.id, at(0), at(7));
    await db.tasks.delete(deleted.id);
    await db.projects.delete(gone.id);
    const stats = await liveStats();
    expect(stats.totalFocusedTime).toBe(10 * 60_000);
    expect(stats.timePerProject).toEqual([{ projectId: gone.id, projectName: "Unassigned", color: "#484847", totalTime: 3 * 60_000 }]);
  });

  it("counts open sessions up to now", async () => {
    const task = await addTask();
    await addSession(task.id, new Date(Date.now() - 90_000));
    const stats = await liveStats();
    expect(stats.totalFocusedTime).toBeGreaterThanOrEqual(90_000);
    expect(stats.totalFocusedTime).toBeLessThan(95_000);
  });

  it("is all zeros for an empty database", async () => {
    expect(await liveStats()).toEqual({
      totalFocusedTime: 0,
      tasksCompleted: 0,
      tasksInProgress: 0,
      totalTasks: 0,
      timePerProject: [],
      statusDistribution: {},
    });
  });
});
