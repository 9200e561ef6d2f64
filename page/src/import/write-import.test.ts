import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearAllData } from "../server-link/clearing";
import { db } from "../store/db";
import type { Stored, Task } from "../store/types";
import { addProject, addTask, resetDatabase } from "../test/fixtures";
import { readImportFile } from "./detect";
import type { ImportPlan } from "./plan";
import { outcomeSummary, previewImport, writeImport } from "./write-import";

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const planOf = (name: string): ImportPlan => readImportFile(fixture(name)).plan!;
const noEvents = { events: false };

beforeEach(async () => {
  await resetDatabase();
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const tasksByTitle = async () => new Map((await db.tasks.toArray()).map((task) => [task.title, task as Stored<Task>]));

describe("writing an import", () => {
  it("adds tasks, projects, dependencies and an activity entry, queued for the companion, as the preview said", async () => {
    const plan = planOf("taskwarrior.json");
    const preview = await previewImport(plan, noEvents);
    expect(outcomeSummary(preview)).toBe("7 tasks, 2 projects, 0 sessions, 1 dependency");

    const written = await writeImport(plan, noEvents, "tasks.json");
    expect(outcomeSummary(written)).toBe(outcomeSummary(preview));
    const tasks = await tasksByTitle();
    const grants = await db.projects.where("name").equals("Grants").first();
    expect(tasks.get("Draft the grant proposal")).toMatchObject({ projectId: grants!.id, priority: "high", tags: ["writing", "q4"] });
    expect(tasks.get("Collect letters of support")?.dependencies).toEqual([tasks.get("Draft the grant proposal")!.id]);
    expect(tasks.get("Water the plants")?.repeat).toBe("FREQ=WEEKLY;UNTIL=20270601T000000Z");

    const outbox = await db.outbox.toArray();
    expect(outbox.map((e) => `${e.method} ${e.path}`).sort()).toEqual([...Array(2).fill("POST /api/projects"), ...Array(7).fill("POST /api/tasks")].sort());
    // Each task goes to the companion as it is stored, dependencies included.
    const sent = outbox.find((e) => e.recordId === tasks.get("Collect letters of support")!.id && e.table === "tasks");
    expect(sent?.body).toMatchObject({ dependencies: [tasks.get("Draft the grant proposal")!.id] });
    expect(await db.activityLogs.toArray()).toEqual([expect.objectContaining({ action: "data_imported_from", title: "Imported tasks.json (Taskwarrior)", detail: "7 tasks, 2 projects, 0 sessions, 1 dependency" })]);
  });

  it("merges with what is there: projects and tasks are found by name, their sessions added and their time kept", async () => {
    const house = await addProject({ name: "House" });
    const existing = await addTask({ title: "Review pull requests" });
    await writeImport(planOf("todo.txt"), noEvents, "todo.txt");
    expect(await db.projects.where("name").equals("House").count()).toBe(1);
    expect((await tasksByTitle()).get("Call the plumber about the leak")?.projectId).toBe(house.id);

    const outcome = await writeImport(planOf("timewarrior.json"), noEvents, "timew.json");
    expect(outcomeSummary(outcome)).toBe("1 task, 0 projects, 3 sessions, 0 dependencies");
    const made = (await tasksByTitle()).get("Draft the grant proposal")!;
    expect(made).toMatchObject({ status: "not_started", tags: ["writing"] });
    expect((await db.sessionTotals.get(existing.id))?.closed).toBe(90 * 60_000);
    expect((await db.sessionTotals.get(made.id))?.closed).toBe(105 * 60_000);
    expect(await db.tasks.count()).toBe(1 + 6 + 1);
  });

  it("imports the same file again without duplicates, and again what was deleted since", async () => {
    const plan = planOf("timesheet.csv");
    await writeImport(plan, noEvents, "timesheet.csv");
    const before = { tasks: await db.tasks.count(), sessions: await db.sessions.count(), outbox: await db.outbox.count() };
    expect(before).toMatchObject({ tasks: 4, sessions: 4 });

    const again = await previewImport(plan, noEvents);
    expect(again).toMatchObject({ tasks: [], projects: [], sessions: [], dependencies: 0, alreadyImported: 4 });
    await writeImport(plan, noEvents, "timesheet.csv");
    expect({ tasks: await db.tasks.count(), sessions: await db.sessions.count(), outbox: await db.outbox.count() }).toEqual(before);

    const gone = (await db.sessions.toArray())[0]!;
    await db.sessions.delete(gone.id!);
    expect(outcomeSummary(await writeImport(plan, noEvents, "timesheet.csv"))).toBe("0 tasks, 0 projects, 1 session, 0 dependencies");
    // After all data is cleared, ids start over: nothing still counts as imported.
    await clearAllData();
    expect(await db.importSources.count()).toBe(0);
  });

  it("takes calendar events as time entries only when asked", async () => {
    const plan = planOf("calendar.ics");
    expect(outcomeSummary(await previewImport(plan, noEvents))).toBe("3 tasks, 0 projects, 0 sessions, 1 dependency");
    expect(outcomeSummary(await previewImport(plan, { events: true }))).toBe("4 tasks, 0 projects, 2 sessions, 1 dependency");
  });

  it("writes nothing when any part fails, even the last", async () => {
    const fail = (() => Promise.reject(new Error("disk full"))) as unknown as typeof db.activityLogs.add;
    vi.spyOn(db.activityLogs, "add").mockImplementationOnce(fail);
    await expect(writeImport(planOf("timesheet.csv"), noEvents, "timesheet.csv")).rejects.toThrow("disk full");
    expect([await db.tasks.count(), await db.projects.count(), await db.sessions.count(), await db.importSources.count(), await db.outbox.count(), await db.activityLogs.count()]).toEqual([0, 0, 0, 0, 0, 0]);
  });
});
