import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import type { Stored, Task } from "../../store/types";
import { addTask, resetDatabase } from "../../test/fixtures";
import { recordRequests } from "../../test/requests";
import { addLink, addTag, dueDateOnDay, dueDateWithTime, saveDependencies, saveEstimate, saveProject, saveTitle } from "./task-edits";

vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() } }));
vi.mock("../../frame/sound/cues", () =>
  Object.fromEntries(["playClick", "playComplete", "playError", "playSuccessChime", "playTimerPause", "playTimerStart"].map((name) => [name, vi.fn()])),
);
const { toast } = await import("../../frame/toast");

beforeEach(async () => {
  await resetDatabase();
  vi.clearAllMocks();
});
afterEach(() => vi.unstubAllGlobals());

const reload = async (task: Stored<Task>) => (await db.tasks.get(task.id)) as Stored<Task>;

describe("field edits", () => {
  it("store the change with a new updatedAt and send the field alone", async () => {
    const requests = recordRequests();
    const task = await addTask({ title: "Old", projectId: 2, estimatedTime: 60_000 });
    await saveTitle(task, "  New  ");
    await saveProject(await reload(task), undefined);
    await saveEstimate(await reload(task), "");
    const stored = await reload(task);
    expect(stored.title).toBe("New");
    expect(stored).not.toHaveProperty("projectId");
    expect(stored).not.toHaveProperty("estimatedTime");
    expect(stored.updatedAt.getTime()).toBeGreaterThan(task.updatedAt.getTime());
    expect(await requests.settled(3)).toEqual([
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { title: "New" } },
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { projectId: null } },
      { path: `/api/tasks/${task.id}`, method: "PATCH", body: { estimatedTime: null } },
    ]);
    expect((await db.activityLogs.toArray()).map((e) => e.title)).toEqual(["New → Unassigned"]);
  });

  it("leaves an empty or unchanged title alone", async () => {
    const requests = recordRequests();
    const task = await addTask({ title: "Same" });
    await saveTitle(task, "   ");
    await saveTitle(task, " Same ");
    await new Promise((r) => setTimeout(r, 20));
    expect(requests.sent).toEqual([]);
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("stores an estimate of 90 minutes as 5,400,000 ms and removes it for 0", async () => {
    recordRequests();
    const task = await addTask();
    await saveEstimate(task, "90");
    expect((await reload(task)).estimatedTime).toBe(5_400_000);
    await saveEstimate(task, "0");
    expect(await reload(task)).not.toHaveProperty("estimatedTime");
  });

  it("refuses a negative or unreadable estimate without storing or sending anything", async () => {
    const requests = recordRequests();
    const task = await addTask({ estimatedTime: 60_000 });
    for (const entry of ["-5", "-0.5", "abc"]) expect(await saveEstimate(task, entry)).toBe(false);
    expect((await reload(task)).estimatedTime).toBe(60_000);
    await new Promise((r) => setTimeout(r, 20));
    expect(requests.sent).toEqual([]);
  });
});

describe("due dates", () => {
  const existing = new Date(2026, 2, 5, 9, 7, 0);
  it("keep the time of an existing due date on a new day, or start the day without one", () => {
    expect(dueDateOnDay(new Date(2026, 2, 9), existing)).toEqual(new Date(2026, 2, 9, 9, 7, 0));
    expect(dueDateOnDay(new Date(2026, 2, 9, 15, 30), undefined)).toEqual(new Date(2026, 2, 9, 0, 0, 0));
  });

  it("set hours and minutes without clamping: out-of-range entries carry over", () => {
    expect(dueDateWithTime(existing, "hour", "14")).toEqual(new Date(2026, 2, 5, 14, 7, 0));
    expect(dueDateWithTime(existing, "minute", "75")).toEqual(new Date(2026, 2, 5, 10, 15, 0));
    expect(dueDateWithTime(existing, "hour", "")).toEqual(new Date(2026, 2, 5, 0, 7, 0));
    const fromNow = dueDateWithTime(undefined, "hour", "14");
    expect(fromNow.getHours()).toBe(14);
    expect(fromNow.toDateString()).toBe(new Date().toDateString());
  });
});

describe("dependencies, links and tags", () => {
  it("refuse a dependency that closes a cycle and accept removals, logging each change", async () => {
    recordRequests();
    const a = await addTask({ title: "A" });
    const b = await addTask({ title: "B", dependencies: [a.id] });
    const all = [a, b];
    expect(await saveDependencies(a, all, [b.id])).toBe(false);
    expect(toast.error).toHaveBeenCalledWith("Adding this dependency would create a cycle");
    expect((await reload(a)).dependencies).toEqual([]);
    expect(await saveDependencies(b, all, [])).toBe(true);
    expect((await reload(b)).dependencies).toEqual([]);
    await vi.waitFor(async () => expect((await db.activityLogs.toArray()).map((e) => e.action)).toEqual(["dependency_added"]));
  });

  it("add links with the address as the default label, and refuse an empty address", async () => {
    recordRequests();
    const task = await addTask({ title: "T" });
    expect(await addLink(task, "", "   ")).toBe(false);
    expect(await addLink(task, "  ", " https://x.test ")).toBe(true);
    expect((await reload(task)).links).toEqual([{ label: "https://x.test", url: "https://x.test" }]);
    await vi.waitFor(async () => expect((await db.activityLogs.toArray())[0]).toMatchObject({ action: "link_added", detail: "https://x.test" }));
  });

  it("do not duplicate a tag added twice in quick succession", async () => {
    recordRequests();
    const task = await addTask();
    expect(await Promise.all([addTag(task, "x"), addTag(task, "x")])).toEqual([true, false]);
    expect((await reload(task)).tags).toEqual(["x"]);
  });

  it("add tags unless blank or already there, comparing exactly", async () => {
    recordRequests();
    const task = await addTask({ tags: ["backend"] });
    expect(await addTag(task, "backend")).toBe(false);
    expect(await addTag(task, "  ")).toBe(false);
    expect(await addTag(task, " Backend ")).toBe(true);
    expect((await reload(task)).tags).toEqual(["backend", "Backend"]);
  });
});
