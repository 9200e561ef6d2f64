import { describe, expect, it } from "vitest";
import { aClosedSession, aStoredTask } from "../../test/fixtures";
import type { Project, Session, Stored, Task } from "../../store/types";
import { allocationRows, dailyRows, headlineFigures, leadingEntry, projectBurndown, sessionLengths, statusFlow, taskTimeBreakdown, weekdayAverages } from "./analytics-data";

const minute = 60_000;
const task = aStoredTask;
const project = (id: number, name: string, color = "#00fbfb"): Stored<Project> => ({ id, name, color, type: "active_project", createdAt: new Date(0) });
const closed = aClosedSession;

describe("session lengths", () => {
  it.each([
    [14.99, "<15m"],
    [15, "15-30m"],
    [29, "15-30m"],
    [30, "30-60m"],
    [60, "1-2h"],
    [120, "2-4h"],
    [240, "4h+"],
  ])("%f minutes fall in %s", (minutes, label) => {
    const { rows } = sessionLengths([closed(1, new Date(2026, 0, 5, 9), minutes)]);
    expect(rows.find((r) => r.count === 1)!.label).toBe(label);
  });

  it("counts closed sessions only; the deep-work share is of an hour or more", () => {
    const at = new Date(2026, 0, 5, 9);
    expect(sessionLengths([closed(1, at, 90), closed(1, at, 10), closed(1, at, 20), { taskId: 1, start: at }]).deepWorkShare).toBe(33);
    expect(sessionLengths([{ taskId: 1, start: at }]).deepWorkShare).toBe(0);
    const deep23of40 = [...Array.from({ length: 23 }, () => closed(1, at, 60)), ...Array.from({ length: 17 }, () => closed(1, at, 5))];
    expect(sessionLengths(deep23of40).deepWorkShare).toBe(58);
  });
});

describe("task time breakdown", () => {
  const projects = [project(1, "Atlas", "#ff00ff")];
  it("sums per task in the range, cuts long titles, colours by project, keeps the 15 largest", () => {
    const tasks = Array.from({ length: 16 }, (_, i) => task(i + 1, { title: i === 0 ? "A title of twenty-five!!" : `T${i + 1}`, projectId: i < 2 ? 1 : undefined }));
    const sessions = tasks.map((t, i) => closed(t.id, new Date(2026, 0, 5, 9), (i + 1) * 6));
    const rows = taskTimeBreakdown(tasks, projects, sessions, "all", undefined);
    expect(rows).toHaveLength(15);
    expect(rows[0]).toEqual({ name: "T16", hours: 1.6, fill: "#484847" });
    expect(rows.at(-1)).toEqual({ name: "T2", hours: 0.2, fill: "#ff00ff" });
    expect(taskTimeBreakdown(tasks, projects, sessions, 1, undefined).map((r) => r.name)).toEqual(["T2", "A title of twenty-fi…"]);
  });

  it("keeps a session started on the range's last day, up to its last millisecond", () => {
    const tasks = [task(1)];
    // A picked start day begins at its midnight; the end day is any time of that day.
    const range = { from: new Date(2026, 0, 5), to: new Date(2026, 0, 6, 8) };
    const at = (d: number, h: number, m = 0) => closed(1, new Date(2026, 0, d, h, m), 60);
    expect(taskTimeBreakdown(tasks, [], [at(4, 23, 59), at(5, 0), at(6, 23, 59), at(7, 0)], "all", range)[0]!.hours).toBe(2);
  });
});

describe("daily rows", () => {
  it("gives one row a day over a whole range, zeros included, a session across midnight on its start day", () => {
    const now = new Date(2026, 0, 31, 10).getTime();
    const from = new Date(now - 30 * 24 * 60 * minute);
    const rows = dailyRows([closed(1, new Date(2026, 0, 30, 23, 30), 90)], { from, to: new Date(now) }, now);
    expect(rows).toHaveLength(31);
    expect(rows.at(-2)).toEqual({ label: "Jan 30", hours: 1.5 });
    expect(rows.at(-1)).toEqual({ label: "Jan 31", hours: 0 });
  });

  it("without a whole range, lists only the days with sessions, in date order", () => {
    const rows = dailyRows([closed(1, new Date(2026, 1, 2, 9), 30), closed(1, new Date(2026, 0, 3, 9), 60)], undefined);
    expect(rows).toEqual([
      { label: "Jan 3", hours: 1 },
      { label: "Feb 2", hours: 0.5 },
    ]);
  });
});

describe("weekday averages", () => {
  it("averages over the dates worked on each weekday; bars within 80 % of the best are bright", () => {
    // Mondays 5, 12 and 19 January 2026; a Tuesday and a Wednesday.
    const sessions = [
      closed(1, new Date(2026, 0, 5, 9), 120),
      closed(1, new Date(2026, 0, 12, 9), 240),
      closed(1, new Date(2026, 0, 19, 9), 360),
      closed(1, new Date(2026, 0, 13, 9), 3.4 * 60),
      closed(1, new Date(2026, 0, 14, 9), 3 * 60),
    ];
    const rows = weekdayAverages(sessions);
    expect(rows.map((r) => [r.day, r.avgHours, r.bright])).toEqual([
      ["Sun", 0, false],
      ["Mon", 4, true],
      ["Tue", 3.4, true],
      ["Wed", 3, false],
      ["Thu", 0, false],
      ["Fri", 0, false],
      ["Sat", 0, false],
    ]);
  });
});

describe("project burndown", () => {
  it("adds estimates and tracked time per project, cuts long names, names a gone project Unknown", () => {
    const now = new Date(2026, 0, 5, 12).getTime();
    const tasks = [task(1, { projectId: 1, estimatedTime: 120 * minute }), task(2, { projectId: 9 }), task(3)];
    const sessions: Session[] = [closed(1, new Date(2026, 0, 5, 9), 30), { taskId: 2, start: new Date(now - 60 * minute) }, closed(3, new Date(2026, 0, 5, 9), 30)];
    expect(projectBurndown(tasks, [project(1, "Sixteen letters!")], sessions, now)).toEqual([
      { name: "Unknown", estimated: 0, actual: 1 },
      { name: "Sixteen letters…", estimated: 2, actual: 0.5 },
    ]);
  });
});

describe("status flow", () => {
  it("counts each task by its present status from its creation day on, through today", () => {
    const now = new Date(2026, 0, 10, 12).getTime();
    const tasks = [
      task(1, { status: "done", createdAt: new Date(2026, 0, 3, 9), updatedAt: new Date(2026, 0, 8, 9) }),
      task(2, { status: "paused", createdAt: new Date(2026, 0, 8, 23, 59), updatedAt: new Date(2026, 0, 8, 23, 59) }),
    ];
    expect(statusFlow(tasks, now).map((d) => [d.label, d.done, d.paused, d.not_started])).toEqual([
      ["Jan 3", 1, 0, 0],
      ["Jan 8", 1, 1, 0],
      ["Jan 10", 1, 1, 0],
    ]);
  });
});

describe("headline figures, the ring's centre and the allocation rows", () => {
  it.each([
    [{ totalFocusedTime: 90 * minute, tasksCompleted: 2, totalTasks: 10 }, { focusedHours: "1.5", velocity: "0.20", velocityText: "Active Performance" }],
    [{ totalFocusedTime: 0, tasksCompleted: 0, totalTasks: 0 }, { focusedHours: "0.0", velocity: "0.00", velocityText: "No completions yet" }],
  ])("%j gives %j", (stats, figures) => expect(headlineFigures(stats)).toEqual(figures));

  it("names the earlier of two equal counts, with its rounded share", () => {
    expect(leadingEntry([{ name: "Paused", value: 2 }, { name: "Done", value: 2 }, { name: "Blocked", value: 1 }])).toEqual({ entry: { name: "Paused", value: 2 }, share: 40 });
    expect(leadingEntry([{ name: "Done", value: 23 }, { name: "Paused", value: 17 }])!.share).toBe(58);
    expect(leadingEntry([])).toBeUndefined();
  });

  it("sorts projects by time, widths against the largest, the palette by position where a colour is missing", () => {
    const rows = allocationRows([
      { projectName: "A", color: "", totalTime: 30 * minute },
      { projectName: "B", color: "#ff00ff", totalTime: 120 * minute },
    ]);
    expect(rows).toEqual([
      { name: "B", hours: "2.0", width: 100, color: "#ff00ff" },
      { name: "A", hours: "0.5", width: 25, color: "#00fbfb" },
    ]);
  });
});

describe("the local calendar across a daylight-saving change (New York)", () => {
  it("steps whole calendar days through the spring change, each session on its start day", () => {
    // 8 March 2026 has 23 hours: stepping 24 hours from 23:30 on the 7th would skip it.
    const from = new Date(2026, 2, 7, 23, 30);
    const to = new Date(2026, 2, 9, 23, 30);
    const rows = dailyRows([closed(1, new Date(2026, 2, 8, 23, 45), 60)], { from, to }, to.getTime());
    expect(rows).toEqual([
      { label: "Mar 7", hours: 0 },
      { label: "Mar 8", hours: 1 },
      { label: "Mar 9", hours: 0 },
    ]);
  });

  it("counts the autumn change's 25-hour Sunday as one date; Sunday starts the week", () => {
    const rows = weekdayAverages([closed(1, new Date(2026, 10, 1, 0, 30), 60), closed(1, new Date(2026, 10, 1, 23, 30), 60)]);
    expect(rows[0]).toEqual({ day: "Sun", avgHours: 2, bright: true });
  });
});

describe("records with unreadable dates or unknown statuses", () => {
  it("leaves them out of the day-based charts instead of failing", () => {
    const now = new Date(2026, 0, 10, 12).getTime();
    const broken: Session = { taskId: 1, start: new Date(NaN), end: new Date(NaN) };
    expect(dailyRows([broken, closed(1, new Date(2026, 0, 9, 9), 60)], undefined, now)).toEqual([{ label: "Jan 9", hours: 1 }]);
    expect(weekdayAverages([broken], now).every((r) => r.avgHours === 0)).toBe(true);
    const tasks = [task(1, { createdAt: new Date(NaN), updatedAt: new Date(NaN) }), task(2, { status: "constructor" as Task["status"], createdAt: new Date(2026, 0, 9), updatedAt: new Date(2026, 0, 9) })];
    expect(statusFlow(tasks, now).map((d) => d.label)).toEqual(["Jan 9", "Jan 10"]);
    expect(statusFlow(tasks, now)[1]).not.toHaveProperty("constructor", 1);
  });
});
