import { beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { resetDatabase } from "../../test/fixtures";
import { createTask, negativeEstimateError, taskRequiredError, type TaskDraft } from "./create-task";

vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() } }));
vi.mock("../../frame/sound/cues", () => ({ playSuccessChime: vi.fn() }));
const { toast } = await import("../../frame/toast");

const draft = (fields: Partial<TaskDraft> = {}): TaskDraft => ({
  title: "Ship it",
  description: "",
  status: "not_started",
  dependencies: [],
  priority: "medium",
  estimate: "",
  ...fields,
});

beforeEach(async () => {
  await resetDatabase();
  vi.clearAllMocks();
});

describe("createTask", () => {
  it("refuses a blank title and stores nothing", async () => {
    expect(await createTask(draft({ title: "   " }))).toBe(taskRequiredError);
    expect(await db.tasks.count()).toBe(0);
  });

  it("stores the trimmed title and only the fields given, and says so", async () => {
    expect(await createTask(draft({ title: "  Ship it  ", dependencies: [4, 2] }))).toBeUndefined();
    const [task] = await db.tasks.toArray();
    expect(task).toMatchObject({ title: "Ship it", status: "not_started", priority: "medium", dependencies: [4, 2] });
    for (const absent of ["description", "projectId", "estimatedTime", "links", "tags", "dueDate"]) expect(task).not.toHaveProperty(absent);
    expect(toast.success).toHaveBeenCalledWith('Task "Ship it" initialized');
    await vi.waitFor(async () => {
      expect((await db.notifications.toArray()).map((n) => [n.title, n.message, n.type])).toEqual([["Task Created", "New task: Ship it", "success"]]);
      expect((await db.activityLogs.toArray()).map((e) => [e.action, e.title, e.entityType, e.entityId])).toEqual([["task_created", "Created: Ship it", "task", undefined]]);
    });
  });

  it.each([
    ["45", 2_700_000],
    ["0", 0],
    ["1.5", 90_000],
  ])("stores an estimate of %s minutes as %i ms", async (estimate, ms) => {
    await createTask(draft({ estimate, description: "Some *notes*", projectId: 3 }));
    const [task] = await db.tasks.toArray();
    expect(task).toMatchObject({ estimatedTime: ms, description: "Some *notes*", projectId: 3 });
  });

  it.each(["-5", "-0.1"])("refuses an estimate of %s minutes and stores nothing", async (estimate) => {
    expect(await createTask(draft({ estimate }))).toBe(negativeEstimateError);
    expect(await db.tasks.count()).toBe(0);
  });

  it("opens no session for a task created in progress", async () => {
    await createTask(draft({ status: "in_progress" }));
    expect(await db.sessions.count()).toBe(0);
  });
});
