import { beforeEach, describe, expect, it } from "vitest";
import { db } from "../../store/db";
import { addProject, addTask, resetDatabase } from "../../test/fixtures";
import { activityWindow, allActions, entityPath } from "./activity-log";

beforeEach(resetDatabase);

const at = (minute: number) => new Date(Date.UTC(2026, 0, 1, 0, minute));

describe("activityWindow", () => {
  it("pages through the whole log, newest first, one kind or all", async () => {
    await db.activityLogs.bulkAdd(
      Array.from({ length: 250 }, (_, i) => ({ action: i % 5 === 0 ? "task_created" : "timer_started", title: `#${i}`, createdAt: at(i) })),
    );
    const first = await activityWindow(allActions, 100);
    expect([first.entries.length, first.total, first.entries[0]?.title, first.entries.at(-1)?.title]).toEqual([100, 250, "#249", "#150"]);
    // Beyond the newest 100: the oldest entry is reached.
    const all = await activityWindow(allActions, 300);
    expect([all.entries.length, all.entries.at(-1)?.title]).toEqual([250, "#0"]);
    expect(all.actions).toEqual(["task_created", "timer_started"]);

    const created = await activityWindow("task_created", 30);
    expect(created.total).toBe(50);
    expect(created.entries.map((e) => e.title).slice(0, 2)).toEqual(["#245", "#240"]);
    expect(created.entries).toHaveLength(30);
    expect(created.entries.every((e) => e.action === "task_created")).toBe(true);
  });

  it("links the tasks and projects that still exist, and no other entity", async () => {
    const task = await addTask({ title: "Kept" });
    const project = await addProject({ name: "Atlas" });
    await db.activityLogs.bulkAdd([
      { action: "task_created", title: "kept task", entityType: "task", entityId: task.id, createdAt: at(1) },
      { action: "task_deleted", title: "gone task", entityType: "task", entityId: 999, createdAt: at(2) },
      { action: "project_created", title: "kept project", entityType: "project", entityId: project.id, createdAt: at(3) },
      { action: "settings_saved", title: "system", entityType: "system", createdAt: at(4) },
    ]);
    const { linked } = await activityWindow(allActions, 100);
    expect([...linked].sort()).toEqual([`/projects/${project.id}`, `/tasks/${task.id}`]);
  });
});

describe("entityPath", () => {
  it.each([
    [{ entityType: "task", entityId: 7 }, "/tasks/7"],
    [{ entityType: "project", entityId: 3 }, "/projects/3"],
    [{ entityType: "task" }, undefined],
    [{ entityType: "system", entityId: 1 }, undefined],
    [{ entityType: "task", entityId: 1.5 }, undefined],
  ] as const)("%j gives %s", (entry, path) => expect(entityPath(entry)).toBe(path));
});
