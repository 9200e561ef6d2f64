import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import type { Stored, Task } from "../store/types";
import { deletedLocally, withOutbox } from "../server-link/outbox";
import { addProject, addSession, addTask, resetDatabase } from "../test/fixtures";
import { restoreTask, takeTaskAway, TaskIdTaken } from "./task-restore";

// The companion is out of reach: queued changes stay in the outbox, where the tests read them.
beforeEach(async () => {
  await resetDatabase();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      throw new TypeError("unreachable");
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const at = (hours: number) => new Date(2026, 2, 4, hours);

const deleteTask = (task: Stored<Task>) => withOutbox([db.tasks, db.sessions], () => takeTaskAway(task));

/** Everything a deletion or a restore touches, outbox bodies as sent. */
async function everything() {
  const [tasks, sessions, totals, activity, outbox] = await Promise.all([
    db.tasks.orderBy("id").toArray(),
    db.sessions.orderBy("id").toArray(),
    db.sessionTotals.toArray(),
    db.activityLogs.toArray(),
    db.outbox.orderBy("seq").toArray(),
  ]);
  return {
    tasks,
    sessions,
    totals: totals.map(({ taskId, closed, count }) => ({ taskId, closed, count })),
    activity: activity.map(({ action, title, entityId }) => ({ action, title, entityId })),
    outbox: outbox.map(({ method, path, body }) => ({ method, path, body: body === undefined ? undefined : JSON.parse(JSON.stringify(body)) })),
  };
}

/** A task with two sessions in a project, a task it depends on, and two tasks that depend on it. */
async function aWeb() {
  const project = await addProject();
  const base = await addTask({ title: "Base" });
  const task = await addTask({ title: "Write report", projectId: project.id, dependencies: [base.id], tags: ["q1"] });
  const first = await addSession(task.id, at(9), at(10));
  const second = await addSession(task.id, at(11), at(13));
  const reader = await addTask({ title: "Review", dependencies: [task.id] });
  const other = await addTask({ title: "Publish", dependencies: [base.id, task.id] });
  return { base, task: (await db.tasks.get(task.id)) as Stored<Task>, sessions: [first, second], reader, other };
}

describe("deleting a task and restoring it", () => {
  it("hands back the task, its sessions and its dependents, and the restore puts back the same records with totals and queued creations", async () => {
    const { task, sessions, reader, other } = await aWeb();
    const before = await everything();
    const deleted = await deleteTask(task);
    expect(deleted).toEqual({ task, sessions, dependents: [reader.id, other.id] });
    expect(await db.tasks.get(task.id)).toBeUndefined();
    expect(await db.sessions.where("taskId").equals(task.id).count()).toBe(0);
    expect(deletedLocally("tasks", task.id)).toBe(true);

    await db.outbox.clear();
    await restoreTask(deleted);
    const after = await everything();
    expect(after.tasks).toEqual(before.tasks);
    expect(after.sessions).toEqual(before.sessions);
    expect(after.totals).toEqual(before.totals);
    expect(after.activity).toEqual([{ action: "task_restored", title: "Restored: Write report", entityId: task.id }]);
    expect(after.outbox).toEqual([
      { method: "POST", path: "/api/tasks", body: expect.objectContaining({ id: task.id, title: "Write report", dependencies: [task.dependencies[0]], tags: ["q1"] }) },
      ...sessions.map((s) => ({ method: "POST", path: "/api/sessions", body: { id: s.id, taskId: task.id, start: s.start.toISOString(), end: s.end!.toISOString() } })),
    ]);
    // Events about the restored records apply again.
    expect(deletedLocally("tasks", task.id)).toBe(false);
    expect(sessions.every((s) => !deletedLocally("sessions", s.id))).toBe(true);
  });

  it("puts the task back into a dependent's list that another tool changed meanwhile, but never closes a cycle", async () => {
    const { task, reader, other } = await aWeb();
    const deleted = await deleteTask(task);
    // While the task was gone: Review lost the dependency, Publish lost it and the restored task now
    // (through Base) would depend on Publish, so putting it back would close a cycle.
    await db.tasks.update(reader.id, { dependencies: [] });
    await db.tasks.update(other.id, { dependencies: [] });
    await db.tasks.update(task.dependencies[0]!, { dependencies: [other.id] });
    await db.outbox.clear();
    await restoreTask(deleted);
    expect((await db.tasks.get(reader.id))!.dependencies).toEqual([task.id]);
    expect((await db.tasks.get(other.id))!.dependencies).toEqual([]);
    const updates = (await everything()).outbox.filter((e) => e.method === "PATCH");
    expect(updates).toEqual([{ method: "PATCH", path: `/api/tasks/${reader.id}`, body: { dependencies: [task.id] } }]);
  });

  it("restores nothing when the id was taken, or when any write of it fails", async () => {
    const { task } = await aWeb();
    const deleted = await deleteTask(task);
    const gone = await everything();

    vi.spyOn(db.activityLogs, "add").mockRejectedValueOnce(new Error("quota exceeded"));
    await expect(restoreTask(deleted)).rejects.toThrow("quota exceeded");
    expect(await everything()).toEqual(gone);

    await db.tasks.add({ ...task, title: "Someone else's" });
    const taken = await everything();
    await expect(restoreTask(deleted)).rejects.toThrow(TaskIdTaken);
    expect(await everything()).toEqual(taken);
  });
});
