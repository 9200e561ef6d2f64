import { RRule } from "rrule";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { readAllData } from "../store/data-file";
import { db } from "../store/db";
import type { Task } from "../store/types";
import { addProject, addSession, addTask, resetDatabase } from "../test/fixtures";
import { readImportFile } from "./detect";
import { calendarText } from "./ics-export";
import { writeImport } from "./write-import";

beforeEach(async () => {
  await resetDatabase();
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
  return () => vi.unstubAllGlobals();
});

/** What a task is, apart from the ids and times the database gives it. */
async function taskShapes() {
  const projects = new Map((await db.projects.toArray()).map((p) => [p.id, p.name]));
  const titles = new Map((await db.tasks.toArray()).map((t) => [t.id, t.title]));
  return (await db.tasks.toArray())
    .map(({ title, description, status, priority, projectId, dependencies, tags, dueDate, repeat }: Task) => ({
      title, description, status, priority, tags, dueDate,
      // The same rule, whatever the order of its parts.
      repeat: repeat ? RRule.parseString(repeat) : repeat,
      project: projectId === undefined ? undefined : projects.get(projectId),
      dependsOn: dependencies.map((id) => titles.get(id)),
    }))
    .sort((a, b) => a.title.localeCompare(b.title));
}

describe("the iCalendar export", () => {
  it("reads back through the importer into the same tasks and sessions", async () => {
    const atlas = await addProject({ name: "Atlas" });
    const first = await addTask({ title: "Chart the route; then, \"rest\"", description: "Line one\nLine two, with a comma and a very long tail that a calendar writer folds across lines", status: "paused", priority: "critical", projectId: atlas.id, tags: ["north", "maps, old"], dueDate: new Date("2026-11-01T06:30:00Z") });
    await addTask({ title: "Pack", status: "blocked", priority: "low", dependencies: [first.id], repeat: "FREQ=MONTHLY;BYDAY=2TU;COUNT=5" });
    await addTask({ title: "Done already", status: "done", priority: "high" });
    await addSession(first.id, new Date("2026-10-31T23:00:00Z"), new Date("2026-11-01T07:15:00Z"));
    await addSession(first.id, new Date("2026-12-16T08:00:00Z"));
    const before = await taskShapes();
    const text = calendarText(await readAllData(), true);

    expect(text).toContain("BEGIN:VTODO");
    expect(text).toMatch(/RELATED-TO;RELTYPE=DEPENDS-ON:task-\d+@zandrel/);
    // Lines longer than 75 octets are folded.
    expect(text.split("\r\n").every((line) => new TextEncoder().encode(line).length <= 75)).toBe(true);

    await resetDatabase();
    const read = readImportFile(text);
    if (read.format !== "icalendar") throw new Error(`read as ${read.format}`);
    expect(read.plan.skipped).toEqual([]);
    await writeImport(read.plan, { events: true }, "zandrel.ics");
    expect(await taskShapes()).toEqual(before);
    // The closed session comes back; the running one is not a calendar event.
    expect((await db.sessions.toArray()).map(({ start, end }) => ({ start, end }))).toEqual([{ start: new Date("2026-10-31T23:00:00Z"), end: new Date("2026-11-01T07:15:00Z") }]);
  });

  it("gives a task the same UID in every export", async () => {
    await addTask({ title: "Same" });
    const data = await readAllData();
    const uid = (text: string) => /UID:(.*)\r\n/.exec(text)?.[1];
    expect(uid(calendarText(data, false, new Date("2026-01-01")))).toBe(uid(calendarText(data, false, new Date("2026-06-01"))));
  });
});
