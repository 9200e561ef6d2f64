import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { withCsvMapping, readImportFile, detectFormat } from "./detect";
import { guessCsvMapping, readCsvTable } from "./csv";
import { ImportFileError, type ImportPlan } from "./plan";

const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const planOf = (name: string): ImportPlan => {
  const read = readImportFile(fixture(name));
  if (!read.plan) throw new Error(`no plan: ${"problem" in read ? read.problem : ""}`);
  return read.plan;
};
const byTitle = (plan: ImportPlan, title: string) => plan.tasks.find((task) => task.title === title);

describe("telling the format from the content", () => {
  it.each([
    ["taskwarrior.json", "taskwarrior"],
    ["timewarrior.json", "timewarrior"],
    ["todo.txt", "todotxt"],
    ["calendar.ics", "icalendar"],
    ["timesheet.csv", "csv"],
  ])("%s is %s", (name, format) => {
    expect(detectFormat(fixture(name))).toBe(format);
  });
});

describe("Taskwarrior", () => {
  const plan = planOf("taskwarrior.json");

  it("maps statuses, priorities, projects, tags, dates and annotations", () => {
    expect(byTitle(plan, "Draft the grant proposal")).toEqual({
      sourceId: "a1b2c3d4-0000-4000-8000-000000000001",
      title: "Draft the grant proposal",
      description: "- 2026-11-05: Ask Mira for last year's budget\n- 2026-11-06: Deadline moved, see mail",
      status: "not_started",
      priority: "high",
      project: "Grants",
      tags: ["writing", "q4"],
      dueDate: new Date("2026-12-20T17:00:00Z"),
      createdAt: new Date("2026-11-01T09:00:00Z"),
      updatedAt: new Date("2026-11-10T12:00:00Z"),
    });
    expect(byTitle(plan, "Collect letters of support")?.status).toBe("in_progress");
    expect(byTitle(plan, "Book the venue")).toMatchObject({ status: "done", priority: "low", updatedAt: new Date("2026-10-30T15:00:00Z") });
    expect(byTitle(plan, "Wait for the printer quote")).toMatchObject({ status: "paused", priority: "medium" });
    expect(byTitle(plan, "Thaw the archive")?.status).toBe("not_started");
    expect(plan.statuses).toContainEqual({ from: "frozen (unknown)", to: "not_started", count: 1 });
    expect(plan.priorities).toContainEqual({ from: "H", to: "high", count: 1 });
  });

  it("turns a repeating template into a repeat rule and leaves its occurrences out", () => {
    expect(plan.tasks.filter((task) => task.title === "Water the plants")).toEqual([
      expect.objectContaining({ repeat: "FREQ=WEEKLY;UNTIL=20270601T000000Z", dueDate: new Date("2026-11-02T07:00:00Z"), status: "not_started" }),
    ]);
    // No rule says "every ten fortnights" in Taskwarrior's words: the task comes without one.
    expect(byTitle(plan, "Back up the laptop")?.repeat).toBeUndefined();
    expect(plan.skipped.map((s) => s.what)).toContain('repeat "10 fortnights" of task "Back up the laptop"');
  });

  it("skips deleted tasks and dependencies on records not imported, saying why", () => {
    expect(byTitle(plan, "Old idea, dropped")).toBeUndefined();
    expect(plan.dependencies).toEqual([{ task: "a1b2c3d4-0000-4000-8000-000000000002", dependsOn: "a1b2c3d4-0000-4000-8000-000000000001" }]);
    expect(plan.skipped).toEqual(
      expect.arrayContaining([
        { what: 'task "Old idea, dropped"', reason: "deleted in Taskwarrior" },
        { what: 'dependency of task "Collect letters of support"', reason: "task ffffffff-0000-4000-8000-00000000dead is not in the file" },
        { what: 'dependency of task "Wait for the printer quote"', reason: "task a1b2c3d4-0000-4000-8000-000000000004 is not imported" },
      ]),
    );
  });
});

describe("Timewarrior", () => {
  it("makes a session of each closed, tagged interval, its first tag naming the task", () => {
    const plan = planOf("timewarrior.json");
    expect(plan.sessions.map(({ taskTitle, tags, start, end }) => ({ taskTitle, tags, start, end }))).toEqual([
      { taskTitle: "Draft the grant proposal", tags: ["writing"], start: new Date("2026-12-14T08:30:00Z"), end: new Date("2026-12-14T10:15:00Z") },
      { taskTitle: "Review pull requests", tags: undefined, start: new Date("2026-12-14T13:00:00Z"), end: new Date("2026-12-14T14:00:00Z") },
      { taskTitle: "Review pull requests", tags: undefined, start: new Date("2026-12-15T09:00:00Z"), end: new Date("2026-12-15T09:30:00Z") },
    ]);
    expect(plan.skipped.map((s) => s.reason)).toEqual(["has no tag to name its task", "still running: stop it in Timewarrior and import again"]);
  });
});

describe("todo.txt", () => {
  const plan = planOf("todo.txt");

  it("reads done marks, priorities, dates, projects, contexts and due dates", () => {
    expect(plan.tasks[0]).toEqual({
      sourceId: expect.any(String),
      title: "Call the plumber about the leak",
      status: "not_started",
      priority: "high",
      project: "House",
      tags: ["phone"],
      dueDate: new Date(2026, 11, 18),
      createdAt: new Date(2026, 11, 1),
    });
    expect(plan.tasks[1]).toMatchObject({ title: "Renew the passport", status: "done", priority: "medium", updatedAt: new Date(2026, 11, 10), createdAt: new Date(2026, 11, 2) });
    expect(plan.tasks[2]).toMatchObject({ title: "Sort the photo library", priority: "low", project: "House", tags: ["laptop", "Photos"] });
    expect(plan.tasks[5]).toMatchObject({ title: "Return the library books", status: "done" });
  });

  it("keeps the same line twice as two tasks with ids of their own", () => {
    const stamps = plan.tasks.filter((task) => task.title === "Buy stamps");
    expect(stamps).toHaveLength(2);
    expect(stamps[0]!.sourceId).not.toBe(stamps[1]!.sourceId);
    expect(planOf("todo.txt").tasks.map((t) => t.sourceId)).toEqual(plan.tasks.map((t) => t.sourceId));
  });
});

describe("iCalendar", () => {
  const plan = planOf("calendar.ics");

  it("reads to-dos with folded lines, escapes, time zones, categories and repeat rules", () => {
    expect(byTitle(plan, "Plan the winter release")).toMatchObject({
      sourceId: "todo-1@fixture",
      description: "Scope, dates and owners; then tell the team.\nA long line that is folded by the writer",
      status: "in_progress",
      priority: "critical",
      tags: ["release", "planning"],
      // 17:00 in New York in December is 22:00 UTC.
      dueDate: new Date("2026-12-22T22:00:00Z"),
    });
    expect(byTitle(plan, "Write the release notes")).toMatchObject({ priority: "low", dueDate: new Date(2026, 11, 30) });
    expect(byTitle(plan, "Stand-up")).toMatchObject({ status: "not_started", repeat: "FREQ=WEEKLY;BYDAY=MO,WE,FR" });
    expect(plan.statuses).toContainEqual({ from: "ON-HOLD (unknown)", to: "not_started", count: 1 });
  });

  it("keeps dependencies within the file and skips cancelled to-dos and links elsewhere", () => {
    expect(plan.dependencies).toEqual([{ task: "todo-2@fixture", dependsOn: "todo-1@fixture" }]);
    expect(plan.skipped).toEqual(
      expect.arrayContaining([
        { what: 'task "Cancelled idea"', reason: "cancelled" },
        { what: 'dependency of task "Write the release notes"', reason: "to-do todo-99@elsewhere is not in the file" },
        { what: 'event "Team offsite"', reason: "lasts all day, without times" },
      ]),
    );
  });

  it("offers timed events as time entries, an evening across the end of daylight saving lasting five hours", () => {
    expect(plan.sessions).toEqual([
      { sourceId: "event-1@fixture", taskTitle: "Plan the winter release", start: new Date("2026-11-01T03:00:00Z"), end: new Date("2026-11-01T08:00:00Z"), fromEvent: true },
      { sourceId: "event-3@fixture", taskTitle: "Dentist", start: new Date("2026-12-11T15:00:00Z"), end: new Date("2026-12-11T15:45:00Z"), fromEvent: true },
    ]);
  });
});

describe("time-tracker CSV", () => {
  it("guesses the columns from the header and reads quoted, comma-holding and multi-line cells", () => {
    const read = readImportFile(fixture("timesheet.csv"));
    if (read.format !== "csv" || !read.plan) throw new Error("not read as CSV");
    expect(read.mapping).toEqual(["project", "description", "startDate", "startTime", "endDate", "endTime", "duration", "tags"]);
    expect(read.plan.sessions.map(({ taskTitle, project, tags, start, end }) => ({ taskTitle, project, tags, start, end }))).toEqual([
      { taskTitle: "Draft the grant proposal, second pass", project: "Grants", tags: ["writing", "q4"], start: new Date(2026, 11, 14, 9), end: new Date(2026, 11, 14, 10, 30) },
      { taskTitle: 'Call with "the funder"', project: "Grants", tags: undefined, start: new Date(2026, 11, 14, 13), end: new Date(2026, 11, 14, 13, 45) },
      { taskTitle: "Server move,\nnight shift", project: "Ops", tags: ["night"], start: new Date(2026, 11, 14, 22, 30), end: new Date(2026, 11, 15, 1) },
      { taskTitle: "Inventory", project: "Ops", tags: undefined, start: new Date(2026, 11, 15, 9), end: new Date(2026, 11, 15, 10, 15) },
    ]);
    expect(read.plan.skipped).toEqual([{ what: "row on line 7", reason: "has no length" }]);
  });

  it("reads the rows again as the user maps the columns, and says when a mapping cannot work", () => {
    const table = readCsvTable("When,What,Minutes\n2026-12-14 09:00,Standup,15m\n");
    expect(guessCsvMapping(table.headers)).toEqual(["ignore", "ignore", "ignore"]);
    expect(withCsvMapping(table, ["startDate", "ignore", "ignore"]).problem).toBe("line 1: no column is mapped to the description or the project");
    const mapped = withCsvMapping(table, ["startDate", "description", "duration"]);
    expect(mapped.plan?.sessions[0]).toMatchObject({ taskTitle: "Standup", start: new Date(2026, 11, 14, 9), end: new Date(2026, 11, 14, 9, 15) });
  });
});

describe("broken files are refused with their line and reason", () => {
  it.each([
    ["Taskwarrior, not JSON", '[\n{"uuid":"u1","description":"A","status":"pending"},\n{"uuid":"u2" "description":"B"}\n]', "line 3: expected '}' or ',' after a member, found '\"'"],
    ["Taskwarrior, no description", '[\n{"uuid":"u1","description":"A","status":"pending"},\n{"uuid":"u2","status":"pending"}\n]', "line 3: task u2 has no description"],
    ["Taskwarrior, a bad date", '[\n{"uuid":"u1","description":"A",\n"due":"tomorrow"}\n]', 'line 3: due "tomorrow" is not a date like 20261216T093000Z'],
    ["Timewarrior, end before start", '[\n{"start":"20261214T100000Z",\n "end":"20261214T090000Z","tags":["x"]}\n]', "line 3: the interval ends before it starts"],
    ["todo.txt, a date that is no day", "Buy milk\n(B) 2026-02-30 Pay rent +Home\n", "line 2: 2026-02-30 is not a date"],
    ["todo.txt, a bad due date", "Buy milk\n\nFile taxes due:soon\n", "line 3: soon is not a date"],
    ["iCalendar, a line without a colon", "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:1\nSUMMARY Missing colon\nEND:VTODO\nEND:VCALENDAR\n", 'line 4: invalid line (no token ";" or ":") "SUMMARY Missing colon"'],
    ["iCalendar, never closed", "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:1\nSUMMARY:Open\n", "line 4: invalid ical body. component began but did not end"],
    ["iCalendar, a bad date", "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:1\nSUMMARY:A\nEND:VTODO\nBEGIN:VTODO\nUID:2\nSUMMARY:B\nDUE;VALUE=DATE:2026xx01\nEND:VTODO\nEND:VCALENDAR\n", 'line 9: Could not extract integer from "xx"'],
    ["CSV, an unclosed quote", 'Description,Start date,Duration\nA,2026-12-14,1:00\n"B,2026-12-15,1:00\n', "line 3: Quoted field unterminated"],
    ["CSV, a missing field", "Description,Start date,Duration\nA,2026-12-14,1:00\nB,2026-12-15\n", "line 3: 2 fields where the header has 3"],
    ["CSV, a bad time", "Description,Start date,Start time,Duration\nA,2026-12-14,09:00,1:00\nB,2026-12-15,25:00,1:00\n", 'line 3: the start "2026-12-15 25:00" is not a date like 2026-12-16 09:30'],
    ["an empty file", "  \n", "line 1: the file is empty"],
  ])("%s", (_, text, message) => {
    let failure: unknown;
    try {
      const read = readImportFile(text);
      failure = "problem" in read ? new ImportFileError(0, read.problem ?? "") : read;
    } catch (error) {
      failure = error;
    }
    expect(failure).toBeInstanceOf(ImportFileError);
    expect((failure as Error).message.replace(/^line 0: /, "")).toBe(message);
  });
});
