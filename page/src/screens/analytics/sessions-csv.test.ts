import { describe, expect, it } from "vitest";
import { aTask } from "../../test/fixtures";
import { csvField, exportFileName, sessionsCsv } from "./sessions-csv";

describe("csvField", () => {
  it.each([
    ["plain", "plain"],
    ["a, b", '"a, b"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    ["=SUM(A1:A2)", "'=SUM(A1:A2)"],
    ["+1", "'+1"],
    ["-2", "'-2"],
    ["@cmd", "'@cmd"],
    ["\tTab", "'\tTab"],
    ['=HYPERLINK("x", "y")', '"\'=HYPERLINK(""x"", ""y"")"'],
    ["", ""],
  ])("%j is written as %j", (value, field) => expect(csvField(value)).toBe(field));

  it("writes numbers as they are, negative ones included", () => expect(csvField(-3)).toBe("-3"));
});

describe("sessionsCsv", () => {
  it("writes a row per session: local times with their offset, a running one without end, a gone task's fields empty", async () => {
    const start = new Date(2026, 11, 14, 23, 30, 0);
    const end = new Date(2026, 11, 15, 0, 45, 30);
    const now = new Date(2026, 11, 15, 10, 0, 5).getTime();
    const tasks = [{ ...aTask({ title: "=Report, draft", status: "in_progress", projectId: 1, tags: ["deep", "writing"] }), id: 7 }];
    const projects = [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project" as const, createdAt: start }];
    const csv = await sessionsCsv(
      [
        { id: 1, taskId: 7, start, end },
        { id: 2, taskId: 7, start: new Date(now - 65_000) },
        { id: 3, taskId: 99, start, end },
      ],
      tasks,
      projects,
      now,
    );
    expect(csv.split("\r\n")).toEqual([
      "date,start,end,duration_seconds,duration,task_id,task_title,project,status,tags",
      `2026-12-14,2026-12-14T23:30:00-05:00,2026-12-15T00:45:30-05:00,4530,01:15:30,7,"'=Report, draft",Atlas,in_progress,deep writing`,
      `2026-12-15,2026-12-15T09:59:00-05:00,,65,00:01:05,7,"'=Report, draft",Atlas,in_progress,deep writing`,
      `2026-12-14,2026-12-14T23:30:00-05:00,2026-12-15T00:45:30-05:00,4530,01:15:30,99,,,,`,
      "",
    ]);
  });

  it("gives each end of a session across the spring change its own offset (New York)", async () => {
    const csv = await sessionsCsv([{ id: 1, taskId: 7, start: new Date(2026, 2, 8, 1, 30), end: new Date(2026, 2, 8, 3, 30) }], [], []);
    expect(csv.split("\r\n")[1]).toBe("2026-03-08,2026-03-08T01:30:00-05:00,2026-03-08T03:30:00-04:00,3600,01:00:00,7,,,,");
  });

  it("names the file after the local day", () => {
    expect(exportFileName("sessions", "csv", new Date(2026, 11, 15, 23, 59))).toBe("zandrel-sessions-2026-12-15.csv");
  });
});
