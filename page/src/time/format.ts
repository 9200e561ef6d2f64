// The fixed text formats of durations, estimates and dates. United States English, local time.

/** The start and the end of recorded time; open while `end` is absent. */
export interface TimeSpan {
  start: Date;
  end?: Date;
}

const dash = "—";

/**
 * Milliseconds of a stored date, or NaN for anything that is no readable date. Never throws: stored
 * values may come from the companion server or from another realm's Date.
 */
export function dateTime(value: unknown): number {
  try {
    return value instanceof Date ? value.getTime() : Number.NaN;
  } catch {
    return Number.NaN;
  }
}

function isValidDate(value: unknown): value is Date {
  return !Number.isNaN(dateTime(value));
}

/** `end` − `start` in ms; an open session counts up to now. Sessions with unreadable times count 0. */
export function sessionDuration(session: TimeSpan, now: number = Date.now()): number {
  const start = dateTime(session.start);
  const end = session.end === undefined ? now : dateTime(session.end);
  const duration = end - start;
  return Number.isFinite(duration) ? duration : 0;
}

export function totalDuration(sessions: readonly TimeSpan[], now: number = Date.now()): number {
  let total = 0;
  for (const session of sessions) total += sessionDuration(session, now);
  return total;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** hh:mm:ss; hours do not roll over into days. */
export function formatClock(ms: number): string {
  const s = Math.floor(Math.max(0, ms) / 1000);
  return `${pad2(Math.floor(s / 3600))}:${pad2(Math.floor((s % 3600) / 60))}:${pad2(s % 60)}`;
}

/** Two units ("1d 0h", "1h 1m", "0m 1s"), or a dash below one second. */
export function formatDuration(ms: number): string {
  if (!(ms >= 1000)) return dash;
  const s = Math.floor(ms / 1000);
  const days = Math.floor(s / 86_400);
  const hours = Math.floor((s % 86_400) / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  if (days > 0) return `${days}d ${hours}h`;
  if (hours > 0) return `${hours}h ${minutes}m`;
  return `${minutes}m ${s % 60}s`;
}

/** "1D 2Hrs 5Mins"; "0Mins" for nothing, "<1Min" under a minute. */
export function formatEstimate(ms: number): string {
  if (!(ms > 0)) return "0Mins";
  const total = Math.floor(ms / 60_000);
  const parts: string[] = [];
  const days = Math.floor(total / 1440);
  const hours = Math.floor((total % 1440) / 60);
  const minutes = total % 60;
  if (days > 0) parts.push(`${days}D`);
  if (hours > 0) parts.push(`${hours}Hrs`);
  if (minutes > 0) parts.push(`${minutes}Mins`);
  return parts.length ? parts.join(" ") : "<1Min";
}

export const minutesToMs = (minutes: number) => minutes * 60_000;

/** Rounded to the nearest whole minute, halves upward. */
export const msToMinutes = (ms: number) => Math.floor(ms / 60_000 + 0.5);

export function formatRelativeTime(date: Date, now: number = Date.now()): string {
  if (!isValidDate(date)) return dash;
  const minutes = Math.floor((now - date.getTime()) / 60_000);
  if (minutes < 1) return "Just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

// Written by hand rather than through Intl: ICU versions differ in the spaces they put before AM/PM.
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
/** "Mar 5". */
export const monthDay = (date: Date) => `${months[date.getMonth()]} ${date.getDate()}`;
const clock24 = (date: Date, seconds: boolean) =>
  `${pad2(date.getHours())}:${pad2(date.getMinutes())}${seconds ? `:${pad2(date.getSeconds())}` : ""}`;

/** "Mar 5, 09:07 AM". */
export function formatSessionStart(date: Date): string {
  if (!isValidDate(date)) return dash;
  const hours = date.getHours();
  return `${monthDay(date)}, ${pad2(hours % 12 || 12)}:${pad2(date.getMinutes())} ${hours < 12 ? "AM" : "PM"}`;
}

/** "Mar 5 09:07 AM", as session lists show a start. */
export function formatSessionTime(date: Date): string {
  return formatSessionStart(date).replace(",", "");
}

/** "Mar 5, 09:07", on the 24-hour clock. */
export function formatStartTime(date: Date): string {
  return isValidDate(date) ? `${monthDay(date)}, ${clock24(date, false)}` : dash;
}

/** "09:07", on the 24-hour clock. */
export function formatHourMinute(date: Date): string {
  return isValidDate(date) ? clock24(date, false) : dash;
}

/** "MAR 5, 2024", as project screens show a creation date. */
export function formatCreatedDate(date: Date): string {
  return isValidDate(date) ? `${monthDay(date).toUpperCase()}, ${date.getFullYear()}` : dash;
}

/** "MAR 5, 2024 09:07". */
export function formatDueDate(date: Date): string {
  return isValidDate(date) ? `${monthDay(date).toUpperCase()}, ${date.getFullYear()} ${clock24(date, false)}` : dash;
}

/** "Mar 5 09:07:33". */
export function formatActivityTime(date: Date): string {
  return isValidDate(date) ? `${monthDay(date)} ${clock24(date, true)}` : dash;
}
