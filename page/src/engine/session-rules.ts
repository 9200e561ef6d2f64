// What a corrected, added or split session must satisfy, as pure functions over the times typed
// into a form: the end after the start, nothing ending in the future, no overlap with another
// session of the same task. Sessions of different tasks may overlap (several timers can run at
// once), and a session may cross midnight. Each problem is reported under the field it concerns.
import type { Id, Session, Stored } from "../store/types";
import { formatHourMinute, formatStartTime } from "../time/format";

export const sessionFields = ["date", "start", "end", "duration", "splitAt"] as const;
export type SessionField = (typeof sessionFields)[number];
export type FieldErrors = Partial<Record<SessionField, string>>;

export const ruleMessages = {
  badDate: "Enter a date as YYYY-MM-DD",
  badClock: "Enter a time as HH:MM",
  badDuration: "Enter a duration such as 1h30m, 90m or 1.5h",
  endMissing: "Enter an end or a duration",
  endBeforeStart: "The end must be after the start",
  endInFuture: "The end cannot be in the future",
  startInFuture: "The start cannot be in the future",
  runningEnd: "A running session ends when its timer is paused or stopped",
  runningSplit: "A running session cannot be split",
  splitOutside: "Split at a minute inside the session",
} as const;

/** A session's times: open while `end` is absent. */
export interface Span {
  start: Date;
  end?: Date;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** "2026-12-16", in local time: what the Date field shows. */
export function dayText(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

interface Day {
  year: number;
  month: number;
  day: number;
}

/** A calendar date typed as YYYY-MM-DD; none for anything else or a day the month lacks. */
export function parseDay(text: string): Day | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!match) return undefined;
  const [year, month, day] = match.slice(1).map(Number) as [number, number, number];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? { year, month, day } : undefined;
}

/** Minutes after midnight of a 24-hour time typed as HH:MM (or H:MM). */
export function parseClock(text: string): number | undefined {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!match) return undefined;
  const [hours, minutes] = [Number(match[1]), Number(match[2])];
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : undefined;
}

const hourMs = 3_600_000;
const minuteMs = 60_000;
// Longer than any session anyone means to record: a typo rather than a duration.
const longestDurationMs = 7 * 24 * hourMs;

/** Milliseconds of a duration typed as `1h30m`, `90m` or `1.5h` (spaces allowed between parts); none when unreadable, zero or absurd. */
export function parseDuration(text: string): number | undefined {
  const match = /^(?:(\d+(?:\.\d+)?)\s*h)?\s*(?:(\d+)\s*m)?$/i.exec(text.trim());
  if (!match || (match[1] === undefined && match[2] === undefined)) return undefined;
  const ms = Math.round(Number(match[1] ?? 0) * hourMs + Number(match[2] ?? 0) * minuteMs);
  return ms > 0 && ms <= longestDurationMs ? ms : undefined;
}

/**
 * The local time `minutes` after midnight of `day` (plus `dayOffset` days). When it falls on the
 * same minute as `keep`, it takes `keep`'s seconds: a field left as it was changes nothing.
 */
function timeOn(day: Day, minutes: number, dayOffset = 0, keep?: Date): Date {
  const at = new Date(day.year, day.month - 1, day.day + dayOffset, Math.floor(minutes / 60), minutes % 60);
  if (keep && at.getTime() === Math.floor(keep.getTime() / minuteMs) * minuteMs) return new Date(keep.getTime());
  return at;
}

/** The texts of the session dialogs; `end` or `duration` gives the end (the end wins when both are typed). */
export interface SessionForm {
  date: string;
  start: string;
  end?: string;
  duration?: string;
}

/**
 * The times a form describes, or the problems of its fields. With `original` (an edit), times left
 * at its minute keep its seconds, and an open original stays open: only its start is read. An end
 * earlier in the day than the start is on the next day.
 */
export function readSessionForm(form: SessionForm, original?: Span): { span?: Span; errors: FieldErrors } {
  const errors: FieldErrors = {};
  const day = parseDay(form.date);
  const startMinutes = parseClock(form.start);
  if (!day) errors.date = ruleMessages.badDate;
  if (startMinutes === undefined) errors.start = ruleMessages.badClock;
  const open = original !== undefined && original.end === undefined;
  const endText = form.end?.trim() ?? "";
  const durationText = form.duration?.trim() ?? "";
  let endMinutes: number | undefined;
  let duration: number | undefined;
  if (!open) {
    if (endText) {
      endMinutes = parseClock(endText);
      if (endMinutes === undefined) errors.end = ruleMessages.badClock;
    } else if (durationText) {
      duration = parseDuration(durationText);
      if (duration === undefined) errors.duration = ruleMessages.badDuration;
    } else errors.end = ruleMessages.endMissing;
  }
  if (Object.keys(errors).length > 0 || !day || startMinutes === undefined) return { errors };
  const start = timeOn(day, startMinutes, 0, original?.start);
  if (open) return { span: { start }, errors };
  if (duration !== undefined) return { span: { start, end: new Date(start.getTime() + duration) }, errors };
  const overnight = endMinutes! < startMinutes ? 1 : 0;
  return { span: { start, end: timeOn(day, endMinutes!, overnight, original?.end) }, errors };
}

/** Where the rules look: the sessions already stored (any task's), and the present. */
export interface RuleContext {
  taskId: Id;
  sessions: readonly Stored<Session>[];
  now: Date;
  /** The session being changed, which its own old times never overlap. */
  selfId?: Id;
  /** The field that gave the end: the Duration field when the end was computed from it. */
  endField?: "end" | "duration";
}

/** "09:00", or "Dec 15, 23:00" when not on `day`'s date. */
function timeNear(date: Date, day: Date): string {
  return dayText(date) === dayText(day) ? formatHourMinute(date) : formatStartTime(date);
}

/** "Overlaps the session from 09:00 to 10:30", naming the other session's times. */
function overlapMessage(other: Span, near: Date): string {
  if (!other.end) return `Overlaps the session running since ${timeNear(other.start, near)}`;
  return `Overlaps the session from ${timeNear(other.start, near)} to ${timeNear(other.end, other.start)}`;
}

/** The problems of `span` as times of a session of `context.taskId`; empty when it may be stored. */
export function checkSpan(span: Span, context: RuleContext): FieldErrors {
  const errors: FieldErrors = {};
  const endField = context.endField ?? "end";
  const now = context.now.getTime();
  const start = span.start.getTime();
  if (span.end) {
    const end = span.end.getTime();
    if (end <= start) errors[endField] = ruleMessages.endBeforeStart;
    else if (end > now) errors[endField] = ruleMessages.endInFuture;
  } else if (start > now) errors.start = ruleMessages.startInFuture;
  if (Object.keys(errors).length > 0) return errors;
  const end = span.end?.getTime() ?? now;
  for (const other of context.sessions) {
    if (other.taskId !== context.taskId || other.id === context.selfId) continue;
    const from = other.start.getTime();
    const to = other.end?.getTime() ?? now;
    if (!(start < to && from < end)) continue;
    // Under the field whose time lies inside the other session, else under the end.
    const field = from <= start ? "start" : endField;
    errors[field] = overlapMessage(other, span.start);
    break;
  }
  return errors;
}

/**
 * The moment a closed session is split at: the first time of day `clock` (HH:MM) after its start,
 * which must come strictly before its end.
 */
export function readSplit(session: Span, clock: string): { at?: Date; errors: FieldErrors } {
  if (!session.end) return { errors: { splitAt: ruleMessages.runningSplit } };
  const minutes = parseClock(clock);
  if (minutes === undefined) return { errors: { splitAt: ruleMessages.badClock } };
  const day = parseDay(dayText(session.start))!;
  let at = timeOn(day, minutes);
  if (at.getTime() <= session.start.getTime()) at = timeOn(day, minutes, 1);
  if (at.getTime() >= session.end.getTime()) return { errors: { splitAt: ruleMessages.splitOutside } };
  return { at, errors: {} };
}

export const hasErrors = (errors: FieldErrors) => Object.keys(errors).length > 0;
