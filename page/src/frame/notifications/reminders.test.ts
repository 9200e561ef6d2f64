import { beforeEach, describe, expect, it } from "vitest";
import { addProject, addTask, resetDatabase } from "../../test/fixtures";
import { db } from "../../store/db";
import { reminderMessage, reminderPeriodMs } from "./reminders";
import { unreadBadgeText } from "./styles";

beforeEach(resetDatabase);

describe("reminders", () => {
  it.each([
    [30, 1_800_000],
    [1, 60_000],
    [0.5, 30_000],
    [0, 60_000],
    [-5, 60_000],
    [Number.NaN, 60_000],
    ["30", 60_000],
    [null, 60_000],
    [0.000001, 1000],
  ])("a setting of %j minutes reminds every %i ms", (minutes, ms) => {
    expect(reminderPeriodMs(minutes)).toBe(ms);
  });

  it("names the task, and its project when there is one", async () => {
    const project = await addProject({ name: "Atlas" });
    const plain = await addTask({ title: "Write" });
    const inProject = await addTask({ title: "Ship", projectId: project.id });
    const orphan = await addTask({ title: "Lost", projectId: 999 });
    expect(await reminderMessage({ taskId: plain.id })).toBe("You are working on: Write");
    expect(await reminderMessage({ taskId: inProject.id })).toBe("You are working on: Ship (Atlas)");
    expect(await reminderMessage({ taskId: orphan.id })).toBe("You are working on: Lost");
    await db.tasks.delete(plain.id);
    expect(await reminderMessage({ taskId: plain.id })).toBeUndefined();
  });

  it("shows 99+ above 99 unread", () => {
    expect(unreadBadgeText(99)).toBe("99");
    expect(unreadBadgeText(100)).toBe("99+");
  });
});
