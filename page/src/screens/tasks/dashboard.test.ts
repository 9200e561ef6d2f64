import { describe, expect, it } from "vitest";
import type { Stats } from "../../store/stats";
import type { Project, Stored, Task } from "../../store/types";
import { aTask } from "../../test/fixtures";
import { groupByProject, groupByStatus, headlineStats } from "./dashboard";

const task = (id: number, fields: Partial<Task>) => ({ ...aTask(fields), id }) as Stored<Task>;
const project = (id: number, name: string) => ({ id, name, color: `#00000${id}`, type: "active_project", createdAt: new Date() }) as Stored<Project>;
const stats = (fields: Partial<Stats>): Stats => ({
  totalFocusedTime: 0,
  tasksCompleted: 0,
  tasksInProgress: 0,
  totalTasks: 0,
  timePerProject: [],
  statusDistribution: {},
  ...fields,
});

describe("dashboard groups", () => {
  const tasks = [task(1, { status: "done", projectId: 2 }), task(2, { status: "not_started" }), task(3, { status: "done", projectId: 9 }), task(4, { status: "paused", projectId: 1 })];

  it("groups by status in status order, leaving out empty statuses", () => {
    expect(groupByStatus(tasks).map((g) => [g.label, g.color, g.tasks.map((t) => t.id)])).toEqual([
      ["Not Started", "#484847", [2]],
      ["Paused", "#de8eff", [4]],
      ["Done", "#69fd5d", [1, 3]],
    ]);
  });

  it("groups by project in order of first task; no project and a deleted project share Unassigned", () => {
    expect(groupByProject(tasks, [project(1, "One"), project(2, "Two")]).map((g) => [g.label, g.color, g.tasks.map((t) => t.id)])).toEqual([
      ["Two", "#000002", [1]],
      ["Unassigned", "#484847", [2, 3]],
      ["One", "#000001", [4]],
    ]);
  });

  it("shows a stored project colour that is not #rrggbb in the default colour", () => {
    const stored = { ...project(1, "One"), color: "url(http://tracker.test/pixel)" };
    expect(groupByProject([task(1, { projectId: 1 })], [stored]).map((g) => g.color)).toEqual(["#863bff"]);
  });
});

describe("headline statistics", () => {
  it.each([
    [stats({ totalTasks: 10, tasksCompleted: 3 }), "30%"],
    [stats({ totalTasks: 7, tasksCompleted: 2 }), "29%"],
    [stats({ totalTasks: 40, tasksCompleted: 23 }), "58%"],
    [stats({}), "0%"],
    [undefined, "0%"],
  ])("throughput of %j is %s", (s, text) => expect(headlineStats(s)[0]!.value).toBe(text));

  it("shows active nodes and uptime in hours with one decimal, zeros while loading", () => {
    expect(headlineStats(stats({ tasksInProgress: 4, totalFocusedTime: 5_400_000 })).map((s) => `${s.label} ${s.value}`)).toEqual([
      "Throughput 0%",
      "Active_Nodes 4",
      "Uptime 1.5h",
    ]);
    expect(headlineStats(undefined).map((s) => s.value)).toEqual(["0%", "0", "0.0h"]);
  });
});
