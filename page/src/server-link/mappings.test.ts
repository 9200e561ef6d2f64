import { projectToServer, sessionToServer, taskToServer } from "./snapshot-form";
import { describe, expect, it } from "vitest";
import { serverTask } from "../test/server-records";
import { activityFromServer, parseJsonList, projectFromServer, sessionFromServer, taskFromServer } from "./mappings";

describe("parseJsonList", () => {
  it.each([
    ["a list", [2, 3], [2, 3]],
    ["JSON text of a list", "[2,3]", [2, 3]],
    ["JSON text of something else", '{"a":1}', { a: 1 }],
    ["text that is not JSON", "2,3", "fallback"],
    ["null", null, "fallback"],
    ["a number", 5, "fallback"],
  ])("%s", (_, value, expected) => expect(parseJsonList(value, "fallback")).toEqual(expected));
});

describe("taskFromServer", () => {
  it("maps snake case to the local record, leaving out what is null or missing", () => {
    expect(taskFromServer(serverTask())).toEqual({
      id: 7,
      title: "Write the report",
      status: "in_progress",
      priority: "high",
      projectId: 2,
      dependencies: [3, 4],
      links: [{ label: "Design notes", url: "https://notes.test" }],
      tags: ["work"],
      dueDate: new Date("2026-12-24T17:30:00.000Z"),
      estimatedTime: 5_400_000,
      createdAt: new Date("2026-12-01T08:00:00.000Z"),
      updatedAt: new Date("2026-12-02T09:00:00.500Z"),
    });
    const bare = taskFromServer(serverTask({ project_id: null, due_date: null, estimated_time: null, links: undefined, tags: undefined }));
    expect(bare).not.toHaveProperty("projectId");
    expect(bare).not.toHaveProperty("dueDate");
    expect(bare).not.toHaveProperty("estimatedTime");
    expect(bare.links).toEqual([]);
  });

  it("keeps a repeat rule and the next occurrence's id, and leaves out a rule the window cannot follow", () => {
    expect(taskFromServer(serverTask({ repeat: "FREQ=MONTHLY;BYDAY=-1FR", next_occurrence_id: 9 }))).toMatchObject({ repeat: "FREQ=MONTHLY;BYDAY=-1FR", nextOccurrenceId: 9 });
    const unreadable = taskFromServer(serverTask({ repeat: "FREQ=SECONDLY", next_occurrence_id: null }));
    expect(unreadable).not.toHaveProperty("repeat");
    expect(unreadable).not.toHaveProperty("nextOccurrenceId");
  });

  it.each([
    ["JSON text of a list", "[2,3]", [2, 3]],
    ["text that is not JSON", "[2,", []],
    ["JSON text of a number", "5", []],
    ["a list with junk", [2, "x", null, 2.5, -1, 3, 3], [2, 3]],
  ])("reads dependencies given as %s", (_, dependencies, expected) => {
    expect(taskFromServer(serverTask({ dependencies })).dependencies).toEqual(expected);
  });

  it("keeps an unreadable date as an invalid date, as it came", () => {
    const task = taskFromServer(serverTask({ due_date: "next tuesday", created_at: "never" }));
    expect(Number.isNaN(task.dueDate!.getTime())).toBe(true);
    expect(Number.isNaN(task.createdAt.getTime())).toBe(true);
  });

  it("gives a link without a label its address as the label and drops links without an address", () => {
    expect(taskFromServer(serverTask({ links: '[{"url":"https://a.test"},{"label":"x"},"junk"]' })).links).toEqual([
      { label: "https://a.test", url: "https://a.test" },
    ]);
  });
});

describe("project colours", () => {
  it.each([
    ["#00fbfb", "#00fbfb"],
    ["#A0B1C2", "#A0B1C2"],
    ["url(http://tracker.test/pixel)", "#863bff"],
    ["red; background-image: url(http://tracker.test/)", "#863bff"],
    ["#fff", "#863bff"],
    ["#00fbfb80", "#863bff"],
    [undefined, "#863bff"],
  ])("a project coloured %j from the companion is stored as %s", (color, stored) => {
    expect(projectFromServer({ id: 2, name: "Atlas", color }).color).toBe(stored);
  });
});

describe("other records", () => {
  it("maps projects, sessions and activity entries", () => {
    expect(projectFromServer({ id: 2, name: "Atlas", color: "#00fbfb", type: "project_idea", description: null, created_at: "2026-01-01T00:00:00.000Z" })).toEqual({
      id: 2,
      name: "Atlas",
      color: "#00fbfb",
      type: "project_idea",
      createdAt: new Date("2026-01-01T00:00:00.000Z"),
    });
    expect(projectFromServer({ id: 2, name: "Atlas", color: "#00fbfb" }).type).toBe("active_project");
    expect(sessionFromServer({ id: 9, task_id: 7, start: "2026-01-01T00:00:00.000Z", end: "2026-01-01T01:00:00.000Z" })).toEqual({
      id: 9,
      taskId: 7,
      start: new Date("2026-01-01T00:00:00.000Z"),
      end: new Date("2026-01-01T01:00:00.000Z"),
    });
    for (const end of [null, "", undefined]) {
      expect(sessionFromServer({ id: 9, task_id: 7, start: "2026-01-01T00:00:00.000Z", end })).not.toHaveProperty("end");
    }
    expect(activityFromServer({ id: 4, action: "tag_added", title: "Tagged", detail: null, entity_type: "task", entity_id: 7, created_at: "2026-01-01T00:00:00.000Z" })).toEqual({
      id: -4,
      action: "tag_added",
      title: "Tagged",
      entityType: "task",
      entityId: 7,
      createdAt: new Date("2026-01-01T00:00:00.000Z"),
    });
  });

  it.each([
    ["a task without an id", () => taskFromServer(serverTask({ id: undefined }))],
    ["a task with a text id", () => taskFromServer(serverTask({ id: "7" }))],
    ["a task with a fractional id", () => taskFromServer(serverTask({ id: 7.5 }))],
    ["a task with an unknown status", () => taskFromServer(serverTask({ status: "archived" }))],
    ["a task without a title", () => taskFromServer(serverTask({ title: 42 }))],
    ["a list as a task", () => taskFromServer([serverTask()])],
    ["a project without a name", () => projectFromServer({ id: 1, color: "#ffffff" })],
    ["a session without a task", () => sessionFromServer({ id: 1, start: "2026-01-01T00:00:00.000Z" })],
    ["an activity entry without an action", () => activityFromServer({ id: 1, title: "t" })],
  ])("refuses %s as a whole", (_, map) => expect(map).toThrow(/malformed/));
});

describe("the snapshot form, read back by the mappings", () => {
  const created = new Date("2026-03-08T06:30:00.123Z");
  it.each([
    ["a full task", () => taskFromServer(taskToServer({
      id: 7, title: "Ship, \"it\"", description: "x", status: "paused", priority: "high", projectId: 3, dependencies: [1, 2],
      links: [{ label: "Doc", url: "https://example.org" }], tags: ["a"], dueDate: created, estimatedTime: 5_400_000, createdAt: created, updatedAt: created,
    })), { id: 7, title: "Ship, \"it\"", description: "x", status: "paused", priority: "high", projectId: 3, dependencies: [1, 2],
      links: [{ label: "Doc", url: "https://example.org" }], tags: ["a"], dueDate: created, estimatedTime: 5_400_000, createdAt: created, updatedAt: created }],
    ["a bare task", () => taskFromServer(taskToServer({ id: 1, title: "T", status: "not_started", priority: "low", dependencies: [], createdAt: created, updatedAt: created })),
      { id: 1, title: "T", status: "not_started", priority: "low", dependencies: [], links: [], tags: [], createdAt: created, updatedAt: created }],
    ["a project", () => projectFromServer(projectToServer({ id: 2, name: "P", color: "#00fbfb", type: "project_idea", createdAt: created })),
      { id: 2, name: "P", color: "#00fbfb", type: "project_idea", createdAt: created }],
    ["an open session", () => sessionFromServer(sessionToServer({ id: 4, taskId: 7, start: created })), { id: 4, taskId: 7, start: created }],
  ])("%s comes back unchanged", (_, roundTrip, expected) => expect(roundTrip()).toEqual(expected));

  it("writes absent fields and unreadable dates as null", () => {
    expect(sessionToServer({ id: 4, taskId: 7, start: new Date(NaN) })).toEqual({ id: 4, task_id: 7, start: null, end: null });
  });
});
