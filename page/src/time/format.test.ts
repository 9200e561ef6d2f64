import { describe, expect, it } from "vitest";
import {
  formatActivityTime,
  formatClock,
  formatCreatedDate,
  formatHourMinute,
  formatDueDate,
  formatDuration,
  formatEstimate,
  formatRelativeTime,
  formatSessionStart,
  formatSessionTime,
  minutesToMs,
  msToMinutes,
  sessionDuration,
  totalDuration,
} from "./format";

describe("durations", () => {
  it.each([
    [0, "00:00:00"],
    [999, "00:00:00"],
    [3_599_000, "00:59:59"],
    [36_000_000, "10:00:00"],
    [359_999_000, "99:59:59"],
    [360_000_000, "100:00:00"],
  ])("formatClock(%i) is %s", (ms, text) => expect(formatClock(ms)).toBe(text));

  it.each([
    [999, "—"],
    [0, "—"],
    [-5000, "—"],
    [1000, "0m 1s"],
    [1500, "0m 1s"],
    [61_000, "1m 1s"],
    [3_661_000, "1h 1m"],
    [86_400_000, "1d 0h"],
    [90_000_000, "1d 1h"],
  ])("formatDuration(%i) is %s", (ms, text) => expect(formatDuration(ms)).toBe(text));

  it.each([
    [0, "0Mins"],
    [-1, "0Mins"],
    [30_000, "<1Min"],
    [60_000, "1Mins"],
    [5_400_000, "1Hrs 30Mins"],
    [86_400_000, "1D"],
    [86_460_000, "1D 1Mins"],
    [93_900_000, "1D 2Hrs 5Mins"],
  ])("formatEstimate(%i) is %s", (ms, text) => expect(formatEstimate(ms)).toBe(text));

  it("converts estimates between minutes and milliseconds, rounding halves up", () => {
    expect(minutesToMs(90)).toBe(5_400_000);
    expect(msToMinutes(90_000)).toBe(2);
    expect(msToMinutes(89_999)).toBe(1);
    expect(msToMinutes(5_400_000)).toBe(90);
  });

  it("counts an open session up to now, so totals grow with time", () => {
    const start = new Date(1_000_000);
    const open = { start };
    const closed = { start, end: new Date(1_060_000) };
    expect(sessionDuration(open, 1_005_000)).toBe(5000);
    expect(sessionDuration(open, 1_010_000)).toBe(10_000);
    expect(totalDuration([closed, open], 1_010_000)).toBe(70_000);
    expect(totalDuration([])).toBe(0);
  });

  it("counts a session with an unreadable time as nothing instead of poisoning the total", () => {
    const start = new Date(0);
    expect(totalDuration([{ start, end: new Date(5000) }, { start: new Date("nonsense"), end: new Date(9000) }], 10_000)).toBe(5000);
  });
});

describe("dates", () => {
  const now = new Date(2026, 11, 15, 12, 0, 0).getTime();
  it.each([
    [59_000, "Just now"],
    [-3_600_000, "Just now"],
    [5 * 60_000, "5m ago"],
    [90 * 60_000, "1h ago"],
    [47 * 3_600_000, "1d ago"],
  ])("formatRelativeTime %i ms ago is %s", (ago, text) => expect(formatRelativeTime(new Date(now - ago), now)).toBe(text));

  it("writes the fixed date formats in the local time zone", () => {
    const morning = new Date(2024, 2, 5, 9, 7, 33);
    expect(formatSessionStart(morning)).toBe("Mar 5, 09:07 AM");
    expect(formatSessionStart(new Date(2024, 8, 30, 0, 5))).toBe("Sep 30, 12:05 AM");
    expect(formatSessionStart(new Date(2024, 11, 1, 12, 0))).toBe("Dec 1, 12:00 PM");
    expect(formatSessionStart(new Date(2024, 11, 1, 23, 59))).toBe("Dec 1, 11:59 PM");
    expect(formatDueDate(morning)).toBe("MAR 5, 2024 09:07");
    expect(formatDueDate(new Date(2024, 0, 15, 23, 0))).toBe("JAN 15, 2024 23:00");
    expect(formatActivityTime(morning)).toBe("Mar 5 09:07:33");
    expect(formatSessionTime(new Date(2024, 11, 1, 23, 59))).toBe("Dec 1 11:59 PM");
    expect(formatHourMinute(new Date(2024, 11, 1, 23, 59))).toBe("23:59");
    expect(formatCreatedDate(morning)).toBe("MAR 5, 2024");
  });

  it("shows a dash for a date that is not valid, and never throws", () => {
    const invalid = new Date("not a date");
    for (const format of [formatRelativeTime, formatSessionStart, formatSessionTime, formatHourMinute, formatCreatedDate, formatDueDate, formatActivityTime]) {
      expect(format(invalid)).toBe("—");
      expect(format(undefined as unknown as Date)).toBe("—");
    }
  });
});
