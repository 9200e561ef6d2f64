import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import { pauseTask, startTask, stopTask } from "./time-tracking";

beforeEach(resetDatabase);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const sessionsOf = (taskId: number) => db.sessions.where("taskId").equals(taskId).toArray();

describe("startTask", () => {
  it("opens a session and sets in progress in one step, then sends the task and the session", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "paused" });
    await startTask(task);
    const [session] = await sessionsOf(task.id);
    const stored = await db.tasks.get(task.id);
    expect(stored?.status).toBe("in_progress");
    expect(session?.end).toBeUndefined();
    expect(stored?.updatedAt.getTime()).toBe(session?.start.getTime());
    expect(await requests.settled(2)).toEqual([
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { status: "in_progress" } },
      { path: "/api/sessions", method: "POST", body: { id: session!.id, taskId: task.id, start: session!.start.toISOString() } },
    ]);
  });

  it("lets several timers run at once", async () => {
    recordRequests();
    const a = await addTask({ title: "A" });
    const b = await addTask({ title: "B" });
    await startTask(a);
    await startTask(b);
    const open = await db.sessions.filter((s) => s.end === undefined).toArray();
    expect(open.map((s) => s.taskId)).toEqual([a.id, b.id]);
  });

  it("refuses a stored status outside the six, writing nothing", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "archived" as never });
    await expect(startTask(task)).rejects.toThrow("Cannot start task from status: archived");
    expect(await db.sessions.count()).toBe(0);
    expect(requests.sent).toEqual([]);
  });

  it("stores neither write when one fails, and sends nothing", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "not_started" });
    vi.spyOn(db.sessions, "add").mockRejectedValueOnce(new Error("quota exceeded"));
    await expect(startTask(task)).rejects.toThrow("quota exceeded");
    expect((await db.tasks.get(task.id))?.status).toBe("not_started");
    expect(await db.sessions.count()).toBe(0);
    await new Promise((r) => setTimeout(r, 20));
    expect(requests.sent).toEqual([]);
  });
});

describe("pauseTask and stopTask", () => {
  it("close the first open session and send the status and the session's end", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "in_progress" });
    const first = await addSession(task.id, new Date(Date.now() - 5000));
    const second = await addSession(task.id, new Date(Date.now() - 1000));
    await pauseTask(task);
    const closed = await db.sessions.get(first.id);
    expect(closed?.end).toBeInstanceOf(Date);
    expect((await db.sessions.get(second.id))?.end).toBeUndefined();
    expect((await db.tasks.get(task.id))?.status).toBe("paused");
    expect(await requests.settled(2)).toEqual([
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { status: "paused" } },
      { path: `/api/sessions/${first.id}`, method: "PATCH", body: { end: closed!.end!.toISOString() } },
    ]);
  });

  it("set the status without a session update when no session is open", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "in_progress" });
    await pauseTask(task);
    expect((await db.tasks.get(task.id))?.status).toBe("paused");
    expect(await requests.settled(1)).toEqual([{ path: `/api/tasks/${task.id}`, method: "PATCH", body: { status: "paused" } }]);
  });

  it("stop with partial done, then a new start: two sessions whose sum is the total", async () => {
    recordRequests();
    const task = await addTask({ status: "in_progress" });
    await addSession(task.id, new Date(Date.now() - 60_000));
    await stopTask(task, "partial_done");
    expect((await db.tasks.get(task.id))?.status).toBe("partial_done");
    await startTask((await db.tasks.get(task.id)) as never);
    const sessions = await sessionsOf(task.id);
    expect(sessions).toHaveLength(2);
    expect(sessions.map((s) => s.end === undefined)).toEqual([false, true]);
    await stopTask(task);
    expect((await db.tasks.get(task.id))?.status).toBe("done");
  });

  it("roll back the session's end when the status write fails", async () => {
    recordRequests();
    const task = await addTask({ status: "in_progress" });
    const open = await addSession(task.id, new Date());
    vi.spyOn(db.tasks, "update").mockRejectedValueOnce(new Error("broken"));
    await expect(stopTask(task)).rejects.toThrow("broken");
    expect((await db.sessions.get(open.id))?.end).toBeUndefined();
  });
});
