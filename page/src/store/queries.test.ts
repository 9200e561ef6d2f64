// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { addProject, addSession, addTask, resetDatabase } from "../test/fixtures";
import { clearActivityLogs, logActivity } from "./activity";
import { db } from "./db";
import { sharedReleaseMs, useLive, useSharedLive } from "./live";
import {
  addNotification,
  clearNotifications,
  markAllNotificationsRead,
  markNotificationRead,
} from "./notifications";
import {
  liveActivityLogs,
  liveNotifications,
  liveOpenSessions,
  liveProject,
  liveLatestSessions,
  liveSessionsSince,
  liveSessions,
  liveTask,
  liveTaskActivity,
  liveTasks,
  liveUnreadCount,
} from "./queries";

beforeEach(resetDatabase);

describe("task and session queries", () => {
  it("filters tasks by status and project, in order of creation", async () => {
    const a = await addTask({ title: "a", projectId: 3, status: "done" });
    const b = await addTask({ title: "b", projectId: 4, status: "done" });
    const c = await addTask({ title: "c", projectId: 3, status: "paused" });
    const d = await addTask({ title: "d", projectId: 3, status: "done" });
    expect((await liveTasks()).map((t) => t.id)).toEqual([a.id, b.id, c.id, d.id]);
    expect((await liveTasks({ projectId: 3 })).map((t) => t.title)).toEqual(["a", "c", "d"]);
    expect((await liveTasks({ projectId: 3, status: "done" })).map((t) => t.title)).toEqual(["a", "d"]);
    expect((await liveTasks({ status: "blocked" }))).toEqual([]);
  });

  it("looks single records up, absent for no id or an unknown one", async () => {
    const task = await addTask();
    const project = await addProject();
    expect((await liveTask(task.id))?.id).toBe(task.id);
    expect(await liveTask(undefined)).toBeUndefined();
    expect(await liveTask(999)).toBeUndefined();
    expect((await liveProject(project.id))?.name).toBe("Project");
    expect(await liveProject(undefined)).toBeUndefined();
  });

  it("lists a task's sessions and the open sessions of all tasks", async () => {
    const t1 = await addTask();
    const t2 = await addTask();
    const s1 = await addSession(t1.id, new Date(1000), new Date(2000));
    const s2 = await addSession(t2.id, new Date(1500));
    const s3 = await addSession(t1.id, new Date(3000));
    expect((await liveSessions(t1.id)).map((s) => s.id)).toEqual([s1.id, s3.id]);
    expect((await liveSessions()).map((s) => s.id)).toEqual([s1.id, s2.id, s3.id]);
    expect((await liveOpenSessions()).map((s) => s.id)).toEqual([s2.id, s3.id]);
  });

  it("reads the timeline's sessions by their starts: since a moment, the latest first, the earliest, and counts them all", async () => {
    const task = await addTask();
    const starts = [5, 1, 30, 12, 25, 8].map((day) => new Date(2026, 0, day, 9));
    const ids = [];
    for (const start of starts) ids.push((await addSession(task.id, start)).id);
    const recent = await liveSessionsSince(new Date(2026, 0, 12));
    const { latest, tasks, first, total } = await liveLatestSessions(4);
    expect(recent.map((s) => s.start.getDate())).toEqual([12, 25, 30]);
    expect(latest.map((s) => s.start.getDate())).toEqual([30, 25, 12, 8]);
    expect([...tasks.keys()]).toEqual([task.id]);
    expect(first?.id).toBe(ids[1]);
    expect(total).toBe(6);
    expect(await liveLatestSessions(20).then((r) => r.latest)).toHaveLength(6);
  });

  it("gives the tasks of the table's rows, whichever tasks it was told it would likely need", async () => {
    const [a, b, c, gone] = [await addTask({ title: "A" }), await addTask({ title: "B" }), await addTask({ title: "C" }), await addTask({ title: "Gone" })];
    for (const [task, day] of [[a, 3], [b, 4], [gone, 5], [c, 1]] as const) await addSession(task.id, new Date(2026, 0, day, 9));
    await db.tasks.delete(gone.id);
    // The three latest rows belong to Gone (deleted), B and A; C's session is older.
    for (const likely of [[], [a.id], [a.id, b.id, gone.id], [c.id, 999], [a.id, b.id, c.id, gone.id]]) {
      const { tasks } = await liveLatestSessions(3, likely);
      expect([...tasks].map(([id, task]) => [id, task.title]), `likely ${likely.join(",")}`).toEqual([[b.id, "B"], [a.id, "A"]]);
    }
  });
});

describe("activity entries", () => {
  it("lists the newest first, ties by the higher id, at most 100 by default", async () => {
    const same = new Date("2026-01-01T00:00:00.000Z");
    await db.activityLogs.bulkAdd(
      Array.from({ length: 120 }, (_, i) => ({ action: "x", title: `#${i + 1}`, createdAt: i < 2 ? same : new Date(same.getTime() + i) })),
    );
    const newest = await liveActivityLogs();
    expect(newest).toHaveLength(100);
    expect(newest[0]?.title).toBe("#120");
    expect((await liveActivityLogs(200)).slice(-2).map((e) => e.title)).toEqual(["#2", "#1"]);
  });

  it("lists a task's own entries only, the newest first, at most 50 by default", async () => {
    for (let i = 0; i < 55; i++) await logActivity("timer_started", `Started ${i}`, { entityType: "task", entityId: 7 });
    await logActivity("task_status_changed", "other task", { entityType: "task", entityId: 8 });
    await logActivity("project_updated", "a project with the same id", { entityType: "project", entityId: 7 });
    const entries = await liveTaskActivity(7);
    expect(entries).toHaveLength(50);
    expect(entries.every((e) => e.entityType === "task" && e.entityId === 7)).toBe(true);
    expect(entries.map((e) => e.title).slice(0, 2)).toEqual(["Started 54", "Started 53"]);
    expect(await liveTaskActivity(undefined)).toEqual([]);
    await clearActivityLogs();
    expect(await liveActivityLogs()).toEqual([]);
  });

  it("writes the entry with its details and the time of writing", async () => {
    const id = await logActivity("link_added", "Link added to: T", { detail: "https://x.test", entityType: "task", entityId: 1 });
    const entry = await db.activityLogs.get(id);
    expect(entry).toMatchObject({ action: "link_added", title: "Link added to: T", detail: "https://x.test", entityType: "task", entityId: 1 });
    expect(Date.now() - entry!.createdAt.getTime()).toBeLessThan(1000);
  });
});

describe("in-app notifications", () => {
  it("adds unread notifications of type info by default and counts the unread", async () => {
    const first = await addNotification("Task Created", "New task: T", "success");
    await addNotification("Timer Paused", "Paused: T");
    const list = await liveNotifications();
    expect(list.map((n) => [n.title, n.type, n.read])).toEqual([
      ["Timer Paused", "info", false],
      ["Task Created", "success", false],
    ]);
    expect(await liveUnreadCount()).toBe(2);
    await markNotificationRead(first);
    await markNotificationRead(999);
    expect(await liveUnreadCount()).toBe(1);
    await markAllNotificationsRead();
    expect(await liveUnreadCount()).toBe(0);
    expect(await liveNotifications()).toHaveLength(2);
    await clearNotifications();
    expect(await liveNotifications()).toEqual([]);
  });

  it("limits the list to 50 by default and to what is asked", async () => {
    for (let i = 0; i < 60; i++) await addNotification("n", String(i));
    expect(await liveNotifications()).toHaveLength(50);
    expect(await liveNotifications(30)).toHaveLength(30);
  });
});

describe("useLive", () => {
  it("tells a lookup still loading from one that found nothing, and follows changes", async () => {
    const { result } = renderHook(() => useLive(() => liveTask(41), []));
    expect(result.current).toEqual({ status: "pending" });
    await vi.waitFor(() => expect(result.current).toEqual({ status: "ready", value: undefined }));
    const task = await addTask({ title: "arrives later" });
    await db.tasks.put({ ...task, id: 41 });
    await vi.waitFor(() => expect(result.current.status === "ready" && result.current.value?.title).toBe("arrives later"));
  });

  it("is pending after its key changes, never answering for one key with another key's record", async () => {
    const first = await addTask({ title: "first" });
    const second = await addTask({ title: "second" });
    const seen: (string | undefined)[] = [];
    const { result, rerender } = renderHook(({ id }) => {
      const found = useLive(() => liveTask(id), [id]);
      if (found.status === "ready") seen.push(`${id}:${found.value?.title}`);
      return found;
    }, { initialProps: { id: first.id } });
    await vi.waitFor(() => expect(result.current.status).toBe("ready"));
    rerender({ id: second.id });
    expect(result.current).toEqual({ status: "pending" });
    await vi.waitFor(() => expect(result.current.status === "ready" && result.current.value?.title).toBe("second"));
    expect(seen.every((s) => s === `${first.id}:first` || s === `${second.id}:second`)).toBe(true);
  });

  it("follows sessions being opened and closed", async () => {
    const { result } = renderHook(() => useLive(liveOpenSessions, []));
    await vi.waitFor(() => expect(result.current).toEqual({ status: "ready", value: [] }));
    const task = await addTask();
    const session = await addSession(task.id, new Date());
    await vi.waitFor(() => expect(result.current.status === "ready" && result.current.value.map((s) => s.id)).toEqual([session.id]));
    await db.sessions.update(session.id, { end: new Date() });
    await vi.waitFor(() => expect(result.current).toEqual({ status: "ready", value: [] }));
  });

  it("re-runs when the unread count changes in another part of the page", async () => {
    await addNotification("a", "b");
    const { result } = renderHook(() => useLive(liveUnreadCount, []));
    await vi.waitFor(() => expect(result.current).toEqual({ status: "ready", value: 1 }));
    await markAllNotificationsRead();
    await vi.waitFor(() => expect(result.current).toEqual({ status: "ready", value: 0 }));
  });
});

describe("useSharedLive", () => {
  it("reads once for every holder, follows changes, and starts over once nobody holds it", async () => {
    const query = vi.fn(liveOpenSessions);
    const first = renderHook(() => useSharedLive(query));
    const second = renderHook(() => useSharedLive(query));
    await vi.waitFor(() => expect(second.result.current).toEqual({ status: "ready", value: [] }));
    expect(first.result.current).toEqual({ status: "ready", value: [] });
    expect(query).toHaveBeenCalledTimes(1);

    const session = await addSession((await addTask()).id, new Date());
    for (const holder of [first, second])
      await vi.waitFor(() => expect(holder.result.current.status === "ready" && holder.result.current.value.map((s) => s.id)).toEqual([session.id]));

    first.unmount();
    second.unmount();
    await new Promise((resolve) => setTimeout(resolve, sharedReleaseMs + 50));
    await db.sessions.update(session.id, { end: new Date() });
    const later = renderHook(() => useSharedLive(query));
    expect(later.result.current).toEqual({ status: "pending" });
    await vi.waitFor(() => expect(later.result.current).toEqual({ status: "ready", value: [] }));
    later.unmount();
  });
});
