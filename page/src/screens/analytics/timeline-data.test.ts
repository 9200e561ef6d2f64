import { describe, expect, it } from "vitest";
import { aClosedSession, aStoredTask } from "../../test/fixtures";
import { resourceAllocation, sessionIntensity, sessionRowStatus, sevenDayFigures, uptime, windowStart } from "./timeline-data";

const minute = 60_000;
const task = aStoredTask;
const closed = aClosedSession;

describe("session intensity", () => {
  it.each([
    [29, "LOW"],
    [30, "MED"],
    [45, "MED"],
    [119.99, "MED"],
    [120, "HIGH"],
  ])("%f minutes are %s", (minutes, intensity) => expect(sessionIntensity(minutes * minute)).toBe(intensity));
});

describe("resource allocation", () => {
  // Wednesday 14 January 2026, noon (New York).
  const now = new Date(2026, 0, 14, 12).getTime();

  it("puts hours in Monday-first weekday columns by intensity; Sunday is last; weeks add up", () => {
    const sessions = [
      closed(1, new Date(2026, 0, 11, 9), 120), // Sunday, HIGH
      closed(1, new Date(2026, 0, 12, 9), 45), // Monday, MED
      closed(1, new Date(2026, 0, 5, 9), 29), // Monday a week earlier, LOW
      { taskId: 1, start: new Date(now - 31 * minute) }, // running: MED so far
    ];
    const rows = resourceAllocation(sessions, windowStart("month", now), now);
    expect(rows.map((r) => r.day)).toEqual(["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]);
    expect(rows[0]).toEqual({ day: "MON", deep: 0, regular: 0.75, idle: 0.48 });
    expect(rows[2]).toEqual({ day: "WED", deep: 0, regular: 0.52, idle: 0 });
    expect(rows[6]).toEqual({ day: "SUN", deep: 2, regular: 0, idle: 0 });
    expect(resourceAllocation(sessions, windowStart("week", now), now)[0]!.idle).toBe(0);
  });

  it("the day window starts at local midnight, also on a daylight-saving day", () => {
    // 8 March 2026: clocks in New York go forward at 2:00, so noon is 11 hours after midnight.
    const noon = new Date(2026, 2, 8, 12).getTime();
    expect(windowStart("day", noon)).toBe(new Date(2026, 2, 8).getTime());
    expect(noon - windowStart("day", noon)).toBe(11 * 60 * minute);
    const rows = resourceAllocation([closed(1, new Date(2026, 2, 7, 23, 30), 60), closed(1, new Date(2026, 2, 8, 0, 30), 60)], windowStart("day", noon), noon);
    expect(rows[6]).toEqual({ day: "SUN", deep: 0, regular: 1, idle: 0 });
    expect(rows[5]!.regular).toBe(0);
  });
});

describe("seven-day figures", () => {
  const openedAt = new Date(2026, 0, 14, 12).getTime();
  // Three tasks: task 1 blocked, task 2 done.
  const tasks = { total: 3, done: 1, blocked: new Set([1]) };

  it("counts recent time, the deep share of 30 minutes and more, blocked time, and all done tasks", () => {
    const sessions = [
      closed(1, new Date(2026, 0, 13, 9), 30),
      closed(2, new Date(2026, 0, 13, 10), 29),
      closed(3, new Date(2026, 0, 13, 11), 1),
      closed(3, new Date(2026, 0, 6, 11), 600), // before the window
    ];
    expect(sevenDayFigures(sessions, tasks, openedAt, openedAt)).toEqual({
      weeklyHours: 1,
      deepWorkRatio: 50,
      tasksCompleted: 1,
      totalTasks: 3,
      blockedHours: 0.5,
    });
  });

  it("rounds a half of the deep share upward", () => {
    const sessions = [closed(1, new Date(2026, 0, 13, 9), 46), closed(1, new Date(2026, 0, 13, 10), 29), closed(1, new Date(2026, 0, 13, 11), 5)];
    expect(sevenDayFigures(sessions, tasks, openedAt, openedAt).deepWorkRatio).toBe(58); // 46 of 80 minutes
  });

  it("gives zeros without recent sessions", () => {
    expect(sevenDayFigures([], tasks, openedAt, openedAt)).toMatchObject({ weeklyHours: 0, deepWorkRatio: 0, blockedHours: 0 });
  });
});

describe("uptime and the session table", () => {
  it("runs from the earliest start; hours pass 99", () => {
    const now = new Date(2026, 0, 14, 12).getTime();
    expect(uptime(closed(1, new Date(now - 100 * 60 * minute - 5000), 1), now)).toBe("100:00:05");
    expect(uptime(undefined, now)).toBe("00:00:00");
  });

  it("shows a running session in progress and a deleted task's session done", () => {
    const at = new Date(2026, 0, 14, 9);
    expect(sessionRowStatus({ taskId: 1, start: at }, task(1, { status: "blocked" }))).toBe("in_progress");
    expect(sessionRowStatus(closed(1, at, 5), task(1, { status: "blocked" }))).toBe("blocked");
    expect(sessionRowStatus(closed(1, at, 5), undefined)).toBe("done");
  });
});
