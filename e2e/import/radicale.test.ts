import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readImportFile } from "../../page/src/import/detect";
import { calendarText, taskUid } from "../../page/src/import/ics-export";
import type { Project, Session, Stored, Task } from "../../page/src/store/types";
import { freePort, startProgram, type Started } from "../support/processes";

// The iCalendar export against a real CalDAV server: Radicale on loopback, with storage in a
// temporary folder and no authentication, takes the calendar and gives it back; what it gives
// back reads into the same tasks.
let radicale: Started;
let folder: string;
let base: string;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "zandrel-radicale-"));
  const port = await freePort();
  const config = join(folder, "config");
  writeFileSync(
    config,
    [
      "[server]", `hosts = 127.0.0.1:${port}`,
      "[auth]", "type = none",
      "[rights]", "type = authenticated",
      "[storage]", `filesystem_folder = ${join(folder, "collections")}`,
      "[web]", "type = none",
      "[logging]", "level = info",
    ].join("\n"),
  );
  radicale = await startProgram("radicale", ["--config", config], /Listening on/);
  base = `http://127.0.0.1:${port}`;
});
afterAll(async () => {
  await radicale?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const at = (iso: string) => new Date(iso);
const task = (id: number, fields: Partial<Task>): Stored<Task> => ({ id, title: `Task ${id}`, status: "not_started", priority: "medium", dependencies: [], createdAt: at("2026-12-01T09:00:00Z"), updatedAt: at("2026-12-02T09:00:00Z"), ...fields });
const projects: Stored<Project>[] = [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: at("2026-11-01T00:00:00Z") }];
const tasks = [
  task(1, { title: "Chart the route, north; then \"rest\"", description: "Two lines\nand a comma, here", status: "in_progress", priority: "critical", projectId: 1, tags: ["maps", "field work"], dueDate: at("2026-12-20T17:00:00Z") }),
  task(2, { title: "Pack", status: "blocked", priority: "low", dependencies: [1], repeat: "FREQ=WEEKLY;BYDAY=MO,WE" }),
  task(3, { title: "Done already", status: "done", priority: "high" }),
];
const sessions: Stored<Session>[] = [{ id: 1, taskId: 1, start: at("2026-11-01T04:30:00Z"), end: at("2026-11-01T07:30:00Z") }];

const dav = (method: string, path: string, body?: string, type = "text/calendar; charset=utf-8") =>
  fetch(`${base}${path}`, { method, body, headers: body === undefined ? {} : { "Content-Type": type } });

describe("the iCalendar export on a CalDAV server", () => {
  it("is stored by Radicale and reads back into the same tasks and time entries", async () => {
    // The user's collection first, then the calendar in it.
    expect((await dav("MKCOL", "/zandrel/")).status).toBe(201);
    expect((await dav("MKCALENDAR", "/zandrel/tasks/")).status).toBe(201);
    const put = await dav("PUT", "/zandrel/tasks/", calendarText({ tasks, projects, sessions }, true));
    expect(put.status).toBe(201);

    const got = await dav("GET", "/zandrel/tasks/");
    expect(got.status).toBe(200);
    const read = readImportFile(await got.text());
    if (read.format !== "icalendar") throw new Error(`read back as ${read.format}`);
    const { plan } = read;
    expect(plan.skipped).toEqual([]);
    const back = plan.tasks.map(({ sourceId, title, description, status, priority, project, tags, dueDate, repeat }) => ({ sourceId, title, description, status, priority, project, tags, dueDate, repeat }));
    expect(back.sort((a, b) => a.sourceId.localeCompare(b.sourceId))).toEqual(
      tasks.map((t) => ({
        sourceId: taskUid(t.id),
        title: t.title,
        description: t.description,
        status: t.status,
        priority: t.priority,
        project: t.projectId === 1 ? "Atlas" : undefined,
        tags: t.tags,
        dueDate: t.dueDate,
        repeat: t.repeat,
      })),
    );
    expect(plan.dependencies).toEqual([{ task: taskUid(2), dependsOn: taskUid(1) }]);
    expect(plan.sessions.map(({ taskTitle, start, end }) => ({ taskTitle, start, end }))).toEqual([{ taskTitle: tasks[0]!.title, start: sessions[0]!.start, end: sessions[0]!.end }]);
  });
});
