import { beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { resetDatabase } from "../../test/fixtures";
import { createBulkTasks, detectedText, injectLabel, parseBulkLines, previewPosition } from "./bulk";

vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() } }));
vi.mock("../../frame/sound/cues", () => ({ playSuccessChime: vi.fn() }));
const { toast } = await import("../../frame/toast");

beforeEach(resetDatabase);

describe("parseBulkLines", () => {
  it.each([
    ["  Alpha  \n\nBeta\n   ", ["Alpha", "Beta"]],
    ["One\r\nTwo\r\n", ["One", "Two"]],
    ["Same\nSame", ["Same", "Same"]],
    ["", []],
    ["\n \n\t\n", []],
  ])("%j gives %j", (text, titles) => expect(parseBulkLines(text)).toEqual(titles));

  it("words the count, the button and the positions", () => {
    expect([0, 1, 2].map(detectedText)).toEqual(["0 tasks detected", "1 task detected", "2 tasks detected"]);
    expect([0, 1, 12].map(injectLabel)).toEqual(["INJECT_0_TASKS", "INJECT_1_TASK", "INJECT_12_TASKS"]);
    expect([0, 9, 99].map(previewPosition)).toEqual(["01", "10", "100"]);
  });
});

describe("createBulkTasks", () => {
  it("adds the tasks in line order with consecutive ids, one timestamp and no sessions", async () => {
    await createBulkTasks(["A", "B", "A"], { status: "in_progress", priority: "high", projectId: 4 });
    const tasks = await db.tasks.toArray();
    expect(tasks.map((t) => [t.id, t.title, t.status, t.priority, t.projectId])).toEqual([
      [1, "A", "in_progress", "high", 4],
      [2, "B", "in_progress", "high", 4],
      [3, "A", "in_progress", "high", 4],
    ]);
    expect(new Set(tasks.map((t) => t.createdAt.getTime())).size).toBe(1);
    expect(await db.sessions.count()).toBe(0);
    expect(toast.success).toHaveBeenCalledWith("3 tasks injected");
    await vi.waitFor(async () => {
      expect((await db.notifications.toArray()).map((n) => n.message)).toEqual(["3 tasks created"]);
      expect((await db.activityLogs.toArray()).map((e) => e.title)).toEqual(["Bulk created 3 tasks"]);
    });
  });

  it("does nothing without titles", async () => {
    expect(await createBulkTasks([], { status: "not_started", priority: "medium" })).toBe(false);
    expect(await db.tasks.count()).toBe(0);
  });
});
