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
  const first = await addTask({ title: "First", projectId: project, tags: ["a", "b"], links: [{ label: "brief", url: "https://example.com" }], dueDate: new Date("2026-12-31T00:00:00Z"), estimatedTime: 3_600_000, repeat: "FREQ=WEEKLY;BYDAY=MO" });
  const second = await addTask({ title: "Second, \"quoted\"\nand on two lines", status: "blocked", priority: "critical", dependencies: [first.id] });
  await addSession(first.id, new Date("2026-12-01T09:00:00Z"), new Date("2026-12-01T10:30:00Z"));
  await addSession(second.id, new Date("2026-12-16T08:00:00Z"));
  // A key of another version of Zandrel: kept whatever it holds.
  await writeSetting("panelLayout", { nested: ["value"] });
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
    ["a bad date", (t) => t.replace('"dueDate":"2026-12-31T00:00:00.000Z"', '"dueDate":"someday"'), "line 6: tasks[0].dueDate: 'someday' is not a date like '2026-12-16T10:38:42.000Z'"],
    // Dates that Date.parse would take, but that the export never writes.
    ["a number for a date", (t) => t.replace(/("title":"First".*"createdAt":)"[^"]*"/, '$1"1"'), "line 6: tasks[0].createdAt: '1' is not a date like '2026-12-16T10:38:42.000Z'"],
    ["a loose date", (t) => t.replace('"start":"2026-12-16T08:00:00.000Z"', '"start":"Dec 25 99"'), "line 11: sessions[1].start: 'Dec 25 99' is not a date like '2026-12-16T10:38:42.000Z'"],
    ["a day that does not exist", (t) => t.replace('"dueDate":"2026-12-31T00:00:00.000Z"', '"dueDate":"2026-02-30T00:00:00Z"'), "line 6: tasks[0].dueDate: '2026-02-30T00:00:00Z' is not a date like '2026-12-16T10:38:42.000Z'"],
    ["a number beyond a double", (t) => t.replace(/"projectId":\d+/, '"projectId":1e400'), "line 6: tasks[0].projectId: 1e400 is a number out of range"],
    ["an id beyond 2^53 - 1, shown as written", (t) => t.replace(/("title":"Second[^\n]*"id":)2\}/, "$19007199254740993}"), "line 7: tasks[1].id: 9007199254740993 is not an id"],
    ["half of a character", (t) => t.replace('"title":"First"', '"title":"First \\ud800"'), "line 6: tasks[0].title: holds U+D800, half of a character, which is not text"],
    ["a setting of the wrong type", (t) => t.replace('"key":"panelLayout","value":{"nested":["value"]}', '"key":"operatorName","value":{"a":1}'), "line 14: settings[0].value: operatorName must be a text"],
    ["a byte order mark inside", (t) => t.replace('"tables":{', '"tables":\ufeff{'), "line 1: the file is not JSON: unexpected byte order mark"],
    ["an end in the middle of a value", (t) => t.slice(0, t.indexOf('"status":"blocked"') + 9), "line 7: the file is not JSON: unexpected end of the file"],
    ["an id used twice", (t) => t.replace(/("title":"Second[^\n]*"id":)2\}/, "$11}"), "line 7: tasks[1].id: 1 is used by two records"],
    ["a bad colour", (t) => t.replace('"#00fbfb"', '"cyan"'), "line 3: projects[0].color: 'cyan' is not a colour like '#00fbfb'"],
    ["a tag that is not text", (t) => t.replace('"tags":["a","b"]', '"tags":["a",2]'), "line 6: tasks[0].tags[1]: 2 is not text"],
    ["an hourly repeat rule", (t) => t.replace('"repeat":"FREQ=WEEKLY;BYDAY=MO"', '"repeat":"FREQ=HOURLY"'), "line 6: tasks[0].repeat: a repeat rule needs FREQ of DAILY, WEEKLY, MONTHLY, YEARLY"],
    ["a record that is not one", (t) => t.replace(/\{"key":"panelLayout"[^\n]*\}/, "7"), "line 14: settings[0]: 7 is not a record"],
  ];

  it.each(cases)("refuses %s, and says where and why", async (_, change, message) => {
    const text = change(await validFile());
    const check = checkDataFile(text);
    expect(check.ok).toBe(false);
    expect(check.ok ? "" : check.message).toBe(message);
  });

  it("refuses a record the companion would refuse for its size, before anything is written", async () => {
    const text = (await validFile()).replace('"title":"First"', `"title":"First","description":"${"x".repeat(4 * 1024 * 1024)}"`);
    const check = checkDataFile(text);
    expect(check.ok ? "" : check.message).toBe("line 6: tasks[0]: is larger than 4 MiB, the most the companion takes for one record");
  });

  it("says how deep a file nests before reading it, and no deeper than the companion reads", async () => {
    const deep = `${"[".repeat(200_000)}${"]".repeat(200_000)}`;
    const text = (await validFile()).replace('{"nested":["value"]}', deep);
    expect(checkDataFile(text)).toEqual({ ok: false, message: "line 14: the file nests lists and objects more than 64 levels deep" });
  });

  it("keeps references to records that are gone, as stored data holds them", async () => {
    // A dependency on a deleted task, a project deleted by another tool, the sessions of a task
    // the companion deleted.
    const text = (await validFile())
      .replace(/"dependencies":\[\d+\]/, '"dependencies":[77]')
      .replace(/"projectId":\d+/, '"projectId":99')
      .replace(/"taskId":2/, '"taskId":40');
    const check = checkDataFile(text);
    if (!check.ok) throw new Error(check.message);
    expect(check.data.tasks.map((t) => [t.projectId, t.dependencies])).toEqual([[99, []], [undefined, [77]]]);
    expect(check.data.sessions[1]!.taskId).toBe(40);
  });

  it("reads back what the window and the companion can store: cycles, and a session stopped after the clock stepped back", async () => {
    // Tools may write dependencies the window would refuse, and a stop takes the clock as it is.
    const text = (await validFile())
      .replace('"dependencies":[]', '"dependencies":[1,2]')
      .replace('"end":"2026-12-01T10:30:00.000Z"', '"end":"2026-11-01T10:30:00.000Z"');
    const check = checkDataFile(text);
    if (!check.ok) throw new Error(check.message);
    expect(check.data.tasks[0]!.dependencies).toEqual([1, 2]);
    expect(check.data.sessions[0]!.end).toEqual(new Date("2026-11-01T10:30:00.000Z"));
  });

  it("reads a file that starts with a byte order mark, as editors may save it", async () => {
    const text = await validFile();
    expect(checkDataFile(`\ufeff${text}`)).toEqual(checkDataFile(text));
    expect(checkDataFile(`\ufeff${text}`).ok).toBe(true);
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
      ['{"a": 1,\n', 2, "expected a member name in quotes, found the end of the file"],
      ['{"a":\u200b1}', 1, "unexpected U+200B"],
    ] as const) {
      expect(jsonSyntaxError(broken)).toMatchObject({ line, reason });
    }
  });
});
