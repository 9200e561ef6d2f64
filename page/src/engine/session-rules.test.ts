import { describe, expect, it } from "vitest";
import type { Session, Stored } from "../store/types";
import { checkSpan, parseDuration, readSessionForm, readSplit, ruleMessages, type FieldErrors, type SessionForm, type Span } from "./session-rules";

// Local times (the tests run in America/New_York): the day of 2026-12-16, "now" at 18:00.
const at = (day: number, hours: number, minutes = 0, seconds = 0) => new Date(2026, 11, day, hours, minutes, seconds);
const now = at(16, 18);
const stored = (id: number, taskId: number, start: Date, end?: Date): Stored<Session> => ({ id, taskId, start, ...(end ? { end } : {}) });

// Task 1 worked 09:00–10:30 and from 23:00 on the 15th past midnight to 00:30; task 2 worked
// 11:00–12:00; task 3's timer has run since 17:00.
const sessions = [
  stored(1, 1, at(16, 9), at(16, 10, 30)),
  stored(2, 1, at(15, 23), at(16, 0, 30)),
  stored(3, 2, at(16, 11), at(16, 12)),
  stored(4, 3, at(16, 17)),
];

interface Case {
  name: string;
  form: SessionForm;
  taskId?: number;
  /** The session being edited. */
  original?: Stored<Session>;
  span?: Span;
  errors: FieldErrors;
}

// Each case is read from the form as the dialogs give it, then checked against the stored sessions.
const cases: Case[] = [
  { name: "a free hour", form: { date: "2026-12-16", start: "13:00", end: "14:00" }, span: { start: at(16, 13), end: at(16, 14) }, errors: {} },
  {
    name: "overlap with the same task, the start inside",
    form: { date: "2026-12-16", start: "10:00", end: "11:00" },
    errors: { start: "Overlaps the session from 09:00 to 10:30" },
  },
  {
    name: "overlap with the same task, around it",
    form: { date: "2026-12-16", start: "08:00", end: "11:00" },
    errors: { end: "Overlaps the session from 09:00 to 10:30" },
  },
  {
    name: "overlap with the same task's session of the day before, across midnight",
    form: { date: "2026-12-16", start: "00:15", end: "01:00" },
    errors: { start: "Overlaps the session from Dec 15, 23:00 to Dec 16, 00:30" },
  },
  {
    name: "overlap with a running session of the same task",
    taskId: 3,
    form: { date: "2026-12-16", start: "16:00", end: "17:30" },
    errors: { end: "Overlaps the session running since 17:00" },
  },
  {
    name: "sessions of other tasks may overlap",
    taskId: 2,
    form: { date: "2026-12-16", start: "09:30", end: "10:00" },
    span: { start: at(16, 9, 30), end: at(16, 10) },
    errors: {},
  },
  {
    name: "ending where another begins is no overlap",
    form: { date: "2026-12-16", start: "08:00", end: "09:00" },
    span: { start: at(16, 8), end: at(16, 9) },
    errors: {},
  },
  {
    name: "crossing midnight: an end before the start is on the next day",
    form: { date: "2026-12-14", start: "22:00", end: "01:15" },
    span: { start: at(14, 22), end: at(15, 1, 15) },
    errors: {},
  },
  { name: "an end in the future", form: { date: "2026-12-16", start: "17:00", end: "19:00" }, errors: { end: ruleMessages.endInFuture } },
  { name: "an end the day after today", form: { date: "2026-12-16", start: "23:00", end: "00:30" }, errors: { end: ruleMessages.endInFuture } },
  { name: "an end at the start", form: { date: "2026-12-16", start: "13:00", end: "13:00" }, errors: { end: ruleMessages.endBeforeStart } },
  {
    name: "a duration",
    form: { date: "2026-12-16", start: "13:00", duration: "1h30m" },
    span: { start: at(16, 13), end: at(16, 14, 30) },
    errors: {},
  },
  { name: "a duration into the future", form: { date: "2026-12-16", start: "17:00", duration: "90m" }, errors: { duration: ruleMessages.endInFuture } },
  { name: "a duration that cannot be read", form: { date: "2026-12-16", start: "13:00", duration: "an hour" }, errors: { duration: ruleMessages.badDuration } },
  { name: "no end and no duration", form: { date: "2026-12-16", start: "13:00" }, errors: { end: ruleMessages.endMissing } },
  {
    name: "unreadable date and times, each under its field",
    form: { date: "2026-02-30", start: "25:00", end: "9.30" },
    errors: { date: ruleMessages.badDate, start: ruleMessages.badClock, end: ruleMessages.badClock },
  },
  {
    name: "an edit keeps the seconds of times left as they were, and its own old times are no overlap",
    original: sessions[0],
    form: { date: "2026-12-16", start: "09:00", end: "10:45" },
    span: { start: at(16, 9), end: at(16, 10, 45) },
    errors: {},
  },
  {
    name: "an edit of seconds-exact times keeps the seconds",
    original: stored(9, 4, at(16, 9, 0, 42), at(16, 10, 30, 7)),
    taskId: 4,
    form: { date: "2026-12-16", start: "09:00", end: "10:30" },
    span: { start: at(16, 9, 0, 42), end: at(16, 10, 30, 7) },
    errors: {},
  },
  {
    name: "a running session takes a new start only and stays open",
    original: sessions[3],
    taskId: 3,
    form: { date: "2026-12-16", start: "16:30", end: "17:45" },
    span: { start: at(16, 16, 30) },
    errors: {},
  },
  {
    name: "a running session cannot start in the future",
    original: sessions[3],
    taskId: 3,
    form: { date: "2026-12-16", start: "18:30" },
    errors: { start: ruleMessages.startInFuture },
  },
];

describe("the rules of a session's times", () => {
  it.each(cases)("$name", ({ form, taskId = 1, original, span, errors }) => {
    const read = readSessionForm(form, original);
    const endField = form.end?.trim() ? "end" : "duration";
    const found = read.span ? checkSpan(read.span, { taskId, sessions, now, selfId: original?.id, endField }) : read.errors;
    expect(found).toEqual(errors);
    if (span) expect(read.span).toEqual(span);
  });
});

describe("splitting", () => {
  const overnight = { start: at(15, 23, 0, 20), end: at(16, 0, 30) };
  it.each([
    ["inside", sessions[0]!, "09:45", { at: at(16, 9, 45), errors: {} }],
    ["at the start's minute, which the session starts after", sessions[0]!, "09:00", { errors: { splitAt: ruleMessages.splitOutside } }],
    ["at the end", sessions[0]!, "10:30", { errors: { splitAt: ruleMessages.splitOutside } }],
    ["after midnight, inside a session that crosses it", overnight, "00:10", { at: at(16, 0, 10), errors: {} }],
    ["at a start with seconds: the minute lies before it", overnight, "23:00", { errors: { splitAt: ruleMessages.splitOutside } }],
    ["a running session", sessions[3]!, "17:30", { errors: { splitAt: ruleMessages.runningSplit } }],
    ["an unreadable time", sessions[0]!, "9h45", { errors: { splitAt: ruleMessages.badClock } }],
  ] as const)("%s", (_, session, clock, expected) => {
    expect(readSplit(session, clock)).toEqual(expected);
  });
});

describe("durations", () => {
  it.each([
    ["1h30m", 90],
    ["90m", 90],
    ["1.5h", 90],
    ["2h", 120],
    ["1h 5m", 65],
    [" 45M ", 45],
    ["0.25h", 15],
  ])("%s is %i minutes", (text, minutes) => {
    expect(parseDuration(text)).toBe(minutes * 60_000);
  });

  it.each(["", "h", "m", "1.5m", "0m", "0h0m", "30", "1:30", "-1h", "1h30", "30m1h", "200h", "1,5h", "1 hour"])("%j is refused", (text) => {
    expect(parseDuration(text)).toBeUndefined();
  });
});
