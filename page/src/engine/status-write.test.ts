import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import type { Stored, Task } from "../store/types";
import { setTaskStatus } from "../terminal/writes";
import { addTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import { changeTaskStatus } from "./status";
import { stopTask } from "./time-tracking";

beforeEach(resetDatabase);
afterEach(() => vi.unstubAllGlobals());

const repeating = (fields: Partial<Task> = {}) =>
  addTask({
    title: "Water the plants",
    status: "in_progress",
    priority: "high",
    description: "All of them",
    tags: ["home"],
    projectId: 4,
    estimatedTime: 600_000,
    dependencies: [9],
    repeat: "FREQ=WEEKLY;BYDAY=MO,WE",
    dueDate: new Date(2026, 2, 11, 18, 0), // a Wednesday
    ...fields,
  });
const reread = async (task: Stored<Task>) => (await db.tasks.get(task.id)) as Stored<Task>;

describe("a repeating task made done", () => {
  it.each([
    ["a status menu", (task: Stored<Task>) => changeTaskStatus(task, "done")],
    ["the timer's stop", (task: Stored<Task>) => stopTask(task)],
    ["the terminal", (task: Stored<Task>) => setTaskStatus(task.id, "done")],
  ])("through %s gets its next occurrence, sent before the status that names it", async (_, makeDone) => {
    const requests = recordRequests();
    const task = await repeating();
    await makeDone(task);
    const tasks = (await db.tasks.toArray()) as Stored<Task>[];
    expect(tasks).toHaveLength(2);
    const next = tasks.find((t) => t.id !== task.id)!;
    expect(next).toMatchObject({
      title: "Water the plants",
      status: "not_started",
      priority: "high",
      description: "All of them",
      tags: ["home"],
      projectId: 4,
      estimatedTime: 600_000,
      dependencies: [],
      repeat: "FREQ=WEEKLY;BYDAY=MO,WE",
      dueDate: new Date(2026, 2, 16, 18, 0),
    });
    expect((await reread(task)).nextOccurrenceId).toBe(next.id);
    const sent = (await requests.settled(2)).filter((r) => r.path.startsWith("/api/tasks"));
    expect(sent.map(({ method, path }) => `${method} ${path}`)).toEqual([`POST /api/tasks`, `PATCH /api/tasks/${task.id}`]);
    expect(sent[0]!.body).toMatchObject({ id: next.id, title: "Water the plants", repeat: "FREQ=WEEKLY;BYDAY=MO,WE" });
    expect(sent[1]!.body).toEqual({ status: "done", nextOccurrenceId: next.id });
    expect(await db.activityLogs.where({ action: "task_created" }).toArray()).toMatchObject([{ title: "Next occurrence: Water the plants", entityId: next.id }]);
  });

  it("done again after an undo makes no second occurrence", async () => {
    recordRequests();
    const task = await repeating();
    await changeTaskStatus(task, "done");
    await changeTaskStatus(await reread(task), "in_progress");
    await changeTaskStatus(await reread(task), "done");
    await setTaskStatus(task.id, "done");
    expect(await db.tasks.count()).toBe(2);
  });

  it("makes none when the rule has ended, or for partial done", async () => {
    recordRequests();
    const ended = await repeating({ repeat: "FREQ=DAILY;COUNT=1" });
    await changeTaskStatus(ended, "done");
    const partial = await repeating();
    await changeTaskStatus(partial, "partial_done");
    expect(await db.tasks.count()).toBe(2);
  });
});
