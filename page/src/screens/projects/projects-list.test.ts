import { beforeEach, describe, expect, it } from "vitest";
import { addProject, addSession, addTask, resetDatabase } from "../../test/fixtures";
import { db } from "../../store/db";
import { liveProjectTime } from "../../store/queries";
import { liveProjectSummaries, shownProjects, type ProjectSort } from "./projects-list";

beforeEach(resetDatabase);

describe("the projects list", () => {
  it("counts each project's tasks and time, an open session up to the read", async () => {
    const atlas = await addProject({ name: "Atlas" });
    const beacon = await addProject({ name: "Beacon" });
    const a1 = await addTask({ projectId: atlas.id });
    await addTask({ projectId: atlas.id });
    const b1 = await addTask({ projectId: beacon.id });
    await addTask({});
    const start = new Date("2026-01-01T10:00:00Z");
    await addSession(a1.id, start, new Date(start.getTime() + 60_000));
    await addSession(b1.id, start);
    const summaries = await liveProjectSummaries(() => start.getTime() + 5 * 60_000);
    expect(summaries.map((s) => [s.project.name, s.tasks, s.time])).toEqual([
      ["Atlas", 2, 60_000],
      ["Beacon", 1, 5 * 60_000],
    ]);
  });

  it("follows a task moved to another project, its open session included, and leaves out tasks without one", async () => {
    const atlas = await addProject({ name: "Atlas" });
    const beacon = await addProject({ name: "Beacon" });
    const idle = await addProject({ name: "Idle" });
    const moved = await addTask({ projectId: atlas.id });
    const stays = await addTask({ projectId: atlas.id });
    const loose = await addTask({});
    const start = new Date("2026-01-01T10:00:00Z");
    const at = () => start.getTime() + 10 * 60_000;
    await addSession(moved.id, start, new Date(start.getTime() + 60_000));
    await addSession(moved.id, start);
    await addSession(stays.id, start, new Date(start.getTime() + 2 * 60_000));
    await addSession(loose.id, start);
    await db.tasks.update(moved.id, { projectId: beacon.id });
    const figures = (await liveProjectSummaries(at)).map((s) => [s.project.name, s.tasks, s.time]);
    expect(figures).toEqual([
      ["Atlas", 1, 2 * 60_000],
      ["Beacon", 1, 60_000 + 10 * 60_000],
      ["Idle", 0, 0],
    ]);
    // The project screen's own read gives the same time: closed, and the open session's start.
    expect(await liveProjectTime(beacon.id)).toEqual({ closed: 60_000, openStarts: [start.getTime()] });
    expect(await liveProjectTime(atlas.id)).toEqual({ closed: 2 * 60_000, openStarts: [] });
    expect(await liveProjectTime(idle.id)).toEqual({ closed: 0, openStarts: [] });
  });

  const summary = (name: string, tasks: number, time: number, description?: string) => ({
    project: { id: tasks * 10 + time, name, description, color: "#00fbfb", type: "active_project" as const, createdAt: new Date() },
    tasks,
    time,
  });
  const list = [summary("beta", 3, 10), summary("Alpha", 1, 50, "the radio relay"), summary("gamma", 3, 90), summary("Delta 10", 0, 0), summary("delta 9", 0, 0)];

  it.each<[ProjectSort, string, string[]]>([
    ["created", "", ["beta", "Alpha", "gamma", "Delta 10", "delta 9"]],
    ["name", "", ["Alpha", "beta", "delta 9", "Delta 10", "gamma"]],
    ["tasks", "", ["beta", "gamma", "Alpha", "delta 9", "Delta 10"]],
    ["time", "", ["gamma", "Alpha", "beta", "delta 9", "Delta 10"]],
    ["name", " DELTA ", ["delta 9", "Delta 10"]],
    ["name", "relay", ["Alpha"]],
    ["time", "nothing", []],
  ])("sorted by %s, filtered by %j", (sort, text, names) => {
    expect(shownProjects(list, sort, text).map((s) => s.project.name)).toEqual(names);
  });
});
