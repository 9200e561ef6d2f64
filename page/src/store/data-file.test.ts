import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { replaceWithData } from "../screens/settings/data-safety";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { logActivity } from "./activity";
import { checkDataFile } from "./data-file-check";
import { backupText, dataFileText, readAllData, type DataRecords } from "./data-file";
import { db } from "./db";
import { jsonSyntaxError, lineOf } from "./json-lines";
import { addNotification } from "./notifications";
import { writeSetting } from "./settings";

beforeEach(async () => {
  await resetDatabase();
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** A little of everything, with the awkward parts: links, tags, a due date, an open session, a dependency and a setting's object value. */
async function someOfEverything() {
  const project = (await db.projects.add({ name: "Ledger", color: "#00fbfb", type: "project_idea", description: "books", createdAt: new Date("2026-01-02T03:04:05.678Z") })) as number;
  const first = await addTask({ title: "First", projectId: project, tags: ["a", "b"], links: [{ label: "brief", url: "https://example.com" }], dueDate: new Date("2026-12-31T00:00:00Z"), estimatedTime: 3_600_000 });
  const second = await addTask({ title: "Second, \"quoted\"\nand on two lines", status: "blocked", priority: "critical", dependencies: [first.id] });
  await addSession(first.id, new Date("2026-12-01T09:00:00Z"), new Date("2026-12-01T10:30:00Z"));
  await addSession(second.id, new Date("2026-12-16T08:00:00Z"));
  await writeSetting("operatorName", { nested: ["value"] });
  await addNotification("Reminder", "Still working on First?", "warning");
  await logActivity("task_created", "Created First", { entityType: "task", entityId: first.id });
  // An entry from the companion, under its negative key.
  await db.activityLogs.put({ id: -3, action: "timer_started", title: "Started: First", detail: "by an assistant through MCP", createdAt: new Date("2026-12-02T00:00:00Z") });
}

const validFile = async () => {
  await someOfEverything();
  return dataFileText(await readAllData(), new Date("2026-12-16T10:00:00Z"));
};

describe("the data file", () => {
  it("brings every record back exactly: export, then import into an empty database", async () => {
    const text = await validFile();
    const before = await readAllData();
    await resetDatabase();

    const check = checkDataFile(text);
    if (!check.ok) throw new Error(check.message);
    expect(check.counts).toEqual({ projects: 1, tasks: 2, sessions: 2, settings: 1, notifications: 1, activityLogs: 2 });
    await replaceWithData(check.data);
    expect(await readAllData()).toEqual(before);
    // The kept totals follow the restored sessions, and the companion is offered every record.
    expect((await db.sessionTotals.get(before.tasks[0]!.id))?.closed).toBe(90 * 60_000);
    expect((await db.outbox.toArray()).filter((e) => e.creation).map((e) => e.table)).toEqual(["projects", "tasks", "tasks", "sessions", "sessions"]);
  });

  it("replaces what was there, all of it or, on a failure, none of it", async () => {
    const text = await validFile();
    const check = checkDataFile(text);
    if (!check.ok) throw new Error(check.message);
    await addTask({ title: "made after the export" });
    const withExtra = await readAllData();

    // A record the database refuses (its id is taken twice) ends the whole transaction.
    const broken: DataRecords = { ...check.data, notifications: [...check.data.notifications, check.data.notifications[0]!] };
    await expect(replaceWithData(broken)).rejects.toThrow();
    expect(await readAllData()).toEqual(withExtra);

    await replaceWithData(check.data);
    expect((await db.tasks.toArray()).map((t) => t.title)).not.toContain("made after the export");
  });

  it("puts the counts on the first line and each record on a line of its own", async () => {
    const lines = (await validFile()).split("\n");
    expect(JSON.parse(`${lines[0]!.slice(0, lines[0]!.indexOf(',"tables"'))}}`).counts).toMatchObject({ tasks: 2, sessions: 2 });
    expect(lines.slice(1).filter((line) => /^\{".*\},?$/.test(line))).toHaveLength(9);
  });

  it("is no backup while only settings are stored", async () => {
    await writeSetting("serverPort", 4000);
    expect(await backupText()).toBeNull();
    await addTask({ title: "work" });
    expect(checkDataFile((await backupText())!).ok).toBe(true);
  });
});

describe("checking a data file", () => {
  // Each case changes a valid file, and names the message the user reads.
  const cases: [string, (text: string) => string, string][] = [
    ["not JSON", (t) => t.replace('"Ledger"', "'Ledger'"), "line 3: the file is not JSON: unexpected '''"],
    ["cut short", (t) => t.slice(0, t.indexOf('"sessions":[')), "line 9: the file is not JSON: expected a member name in quotes, found the end of the file"],
    ["another format", (t) => t.replace('"format":"zandrel-data"', '"format":"csv"'), "line 1: format: 'csv' is not a Zandrel data file"],
    ["a newer version", (t) => t.replace('"version":1', '"version":2'), "line 1: version: version 2 is newer than this Zandrel reads (1)"],
    ["a bad status", (t) => t.replace('"status":"blocked"', '"status":"finished"'), "line 7: tasks[1].status: 'finished' is not a status"],
    ["a missing title", (t) => t.replace('"title":"First",', ""), "line 6: tasks[0].title: is missing"],
    ["a table missing", (t) => t.replace(/"notifications":\[\n[^\]]*\]/, '"notifications":null'), "line 16: notifications: null is not a list"],
    ["an unknown project", (t) => t.replace(/"projectId":\d+/, '"projectId":99'), "line 6: tasks[0].projectId: there is no project 99"],
    ["an unknown dependency", (t) => t.replace(/"dependencies":\[\d+\]/, '"dependencies":[77]'), "line 7: tasks[1].dependencies[0]: there is no task 77"],
    ["a cycle", (t) => t.replace('"dependencies":[]', '"dependencies":[2]'), "line 6: tasks[0].dependencies: 1 → 2 → 1 is a cycle"],
    ["a session of no task", (t) => t.replace(/"taskId":2/, '"taskId":40'), "line 11: sessions[1].taskId: there is no task 40"],
    ["a session that ends before it starts", (t) => t.replace('"end":"2026-12-01T10:30:00.000Z"', '"end":"2026-11-01T10:30:00.000Z"'), "line 10: sessions[0].end: is before the start"],
    ["a bad date", (t) => t.replace('"dueDate":"2026-12-31T00:00:00.000Z"', '"dueDate":"someday"'), "line 6: tasks[0].dueDate: 'someday' is not a date"],
    ["an id used twice", (t) => t.replace(/("title":"Second[^\n]*"id":)2\}/, "$11}"), "line 7: tasks[1].id: 1 is used by two records"],
    ["a bad colour", (t) => t.replace('"#00fbfb"', '"cyan"'), "line 3: projects[0].color: 'cyan' is not a colour like '#00fbfb'"],
    ["a tag that is not text", (t) => t.replace('"tags":["a","b"]', '"tags":["a",2]'), "line 6: tasks[0].tags[1]: 2 is not text"],
    ["a record that is not one", (t) => t.replace(/\{"key":"operatorName"[^\n]*\}/, "7"), "line 14: settings[0]: 7 is not a record"],
  ];

  it.each(cases)("refuses %s, and says where and why", async (_, change, message) => {
    const text = change(await validFile());
    const check = checkDataFile(text);
    expect(check.ok).toBe(false);
    expect(check.ok ? "" : check.message).toBe(message);
  });

  it("finds lines and syntax errors in any layout", () => {
    const text = '{\n  "a": [\n    1,\n    {"b": true}\n  ]\n}';
    expect(lineOf(text, ["a", 1, "b"])).toBe(4);
    expect(lineOf(text, ["a", 5])).toBe(2);
    expect(lineOf(text, ["b"])).toBe(1);
    expect(jsonSyntaxError(text)).toBeUndefined();
    for (const [broken, line, reason] of [
      ['{"a": [1, 2,]}', 1, "unexpected ']'"],
      ['{"a": 1}\n{"b": 2}', 2, "unexpected '{' after the end of the data"],
      ['{\n"a": "tab\there"}', 2, "a text value is not closed, or holds a character that must be escaped"],
      ['{"a" 1}', 1, "expected ':' after a member name, found '1'"],
    ] as const) {
      expect(jsonSyntaxError(broken)).toMatchObject({ line, reason });
    }
  });
});
