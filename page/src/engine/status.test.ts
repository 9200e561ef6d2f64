import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { defaultStatusColors } from "../store/settings";
import { taskStatuses } from "../store/types";
import { addSession, addTask, aTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import {
  canTransition,
  changeTaskStatus,
  effectiveStatus,
  effectiveStatusColor,
  formatStatusLabel,
  statusColor,
  statusProgress,
  statusTransitions,
} from "./status";

beforeEach(resetDatabase);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the status table", () => {
  it("allows exactly the listed transitions", () => {
    const allowed = Object.fromEntries(taskStatuses.map((from) => [from, taskStatuses.filter((to) => canTransition(from, to))]));
    expect(allowed).toEqual({
      not_started: ["in_progress", "blocked"],
      in_progress: ["paused", "blocked", "partial_done", "done"],
      paused: ["in_progress", "blocked", "partial_done", "done"],
      blocked: ["not_started", "in_progress"],
      partial_done: ["in_progress", "done"],
      done: ["in_progress"],
    });
    expect(allowed).toEqual(statusTransitions);
  });

  it.each([
    ["not_started", "Not Started"],
    ["in_progress", "In Progress"],
    ["paused", "Paused"],
    ["partial_done", "Partial Done"],
    ["done", "Done"],
  ] as const)("labels %s as %s", (status, label) => expect(formatStatusLabel(status)).toBe(label));

  it("gives each status its colour and progress figure", () => {
    expect(taskStatuses.map((s) => statusColor(s))).toEqual(["#484847", "#00fbfb", "#de8eff", "#ff6e84", "#b90afc", "#69fd5d"]);
    expect(statusColor("done", { ...defaultStatusColors, done: "#000000" })).toBe("#000000");
    expect(taskStatuses.map((s) => statusProgress[s])).toEqual([0, 40, 30, 20, 70, 100]);
  });
});

describe("effectiveStatus", () => {
  const tasks = [
    aTask({ id: 1, status: "done" }),
    aTask({ id: 2, status: "done" }),
    aTask({ id: 3, status: "in_progress" }),
  ];
  it.each([
    ["all dependencies done", [1, 2], "Unblocked"],
    ["one dependency reopened", [1, 3], "Blocked"],
    ["only a deleted dependency", [99], "Unblocked"],
    ["no dependencies", [], "Blocked"],
  ])("a blocked task with %s reads %s", (_, dependencies, label) => {
    const effective = effectiveStatus(aTask({ status: "blocked", dependencies }), tasks);
    expect(effective).toEqual({ label, status: "blocked" });
    expect(effectiveStatusColor(effective)).toBe(label === "Unblocked" ? "#69fd5d" : "#ff6e84");
  });

  it("leaves other statuses to their plain label", () => {
    expect(effectiveStatus(aTask({ status: "paused", dependencies: [1] }), tasks)).toEqual({ label: "Paused", status: "paused" });
  });
});

describe("changeTaskStatus", () => {
  it("refuses a transition the table does not allow, writing and sending nothing", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "not_started" });
    expect(await changeTaskStatus(task, "done")).toBe(false);
    expect((await db.tasks.get(task.id))?.status).toBe("not_started");
    await new Promise((r) => setTimeout(r, 20));
    expect(requests.sent).toEqual([]);
  });

  it("closes the open session at the moment of done and sends the status and the closed session", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "in_progress" });
    const open = await addSession(task.id, new Date(Date.now() - 60_000));
    const before = Date.now();
    expect(await changeTaskStatus(task, "done")).toBe(true);
    const session = await db.sessions.get(open.id);
    expect(session?.end?.getTime()).toBeGreaterThanOrEqual(before);
    const stored = await db.tasks.get(task.id);
    expect(stored?.status).toBe("done");
    expect(stored?.updatedAt.getTime()).toBe(session?.end?.getTime());
    expect(await requests.settled(2)).toEqual([
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { status: "done" } },
      { path: `/api/sessions/${open.id}`, method: "PATCH", body: { end: session!.end!.toISOString() } },
    ]);
  });

  it("leaves the open session running when a menu sets paused", async () => {
    recordRequests();
    const task = await addTask({ status: "in_progress" });
    const open = await addSession(task.id, new Date());
    await changeTaskStatus(task, "paused");
    expect((await db.sessions.get(open.id))?.end).toBeUndefined();
    expect((await db.tasks.get(task.id))?.status).toBe("paused");
  });

  it("opens a session for in progress only when the task has none open", async () => {
    recordRequests();
    const paused = await addTask({ status: "paused" });
    await changeTaskStatus(paused, "in_progress");
    const sessions = await db.sessions.where("taskId").equals(paused.id).toArray();
    expect(sessions).toHaveLength(1);
    expect(sessions[0]?.end).toBeUndefined();

    const stillRunning = await addTask({ status: "paused" });
    await addSession(stillRunning.id, new Date());
    await changeTaskStatus(stillRunning, "in_progress");
    expect(await db.sessions.where("taskId").equals(stillRunning.id).count()).toBe(1);
  });

  it("stops at a failing write: the status is not changed and nothing is sent", async () => {
    const requests = recordRequests();
    const task = await addTask({ status: "paused" });
    vi.spyOn(db.sessions, "add").mockRejectedValueOnce(new Error("disk full"));
    await expect(changeTaskStatus(task, "in_progress")).rejects.toThrow("disk full");
    expect((await db.tasks.get(task.id))?.status).toBe("paused");
    await new Promise((r) => setTimeout(r, 20));
    expect(requests.sent).toEqual([]);
  });
});
