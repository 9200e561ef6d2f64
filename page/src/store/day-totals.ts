// Time kept per local calendar day of the sessions' starts: closed time, how many sessions, and
// how many closed ones fall in each length class. The rows are derived and kept by the same
// middleware as the task totals (session-totals.ts), so the analytics overview sums a few
// thousand days instead of every session.
import { dateTime, sessionDuration } from "../time/format";
import type { Session } from "./types";

export const dayTotalsTable = "dayTotals";

const minute = 60_000;
const hour = 60 * minute;

/** The length classes of closed sessions: a length belongs to the first whose bound exceeds it. */
export const sessionLengthBuckets: readonly { label: string; below: number }[] = [
  { label: "<15m", below: 15 * minute },
  { label: "15-30m", below: 30 * minute },
  { label: "30-60m", below: hour },
  { label: "1-2h", below: 2 * hour },
  { label: "2-4h", below: 4 * hour },
  { label: "4h+", below: Infinity },
];

/** The row of the sessions whose start is no readable date: they count, but on no day. */
export const undated = "undated";
/** The row naming the time zone whose calendar the day rows follow. */
export const zoneKey = "zone";

export interface DayTotal {
  /** The local calendar day (see `localDay`), or `undated`. */
  day: number | typeof undated;
  /** Milliseconds of the closed sessions started on the day. */
  closed: number;
  /** Sessions started on the day, open ones included. */
  count: number;
  /** Closed sessions per class of `sessionLengthBuckets`. */
  lengths: number[];
}

export interface DayZone {
  day: typeof zoneKey;
  zone: string;
}

/** The time zone the page's calendar follows now. */
export const currentZone = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

export const zoneRow = (): DayZone => ({ day: zoneKey, zone: currentZone() });

/**
 * The local calendar day of a date as a whole number (days since 1 January 1970): one offset
 * lookup, where year, month and day would take three. Every instant of a local day gives the same
 * number, also on the days the clocks change.
 */
export const localDay = (date: Date) => Math.floor((date.getTime() - date.getTimezoneOffset() * 60_000) / 86_400_000);

/** Local midnight of a day number. */
export const dayStart = (day: number) => {
  const utc = new Date(day * 86_400_000);
  return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate());
};

export const lengthClass = (ms: number) => sessionLengthBuckets.findIndex((b) => ms < b.below);

export const emptyDay = (day: DayTotal["day"]): DayTotal => ({ day, closed: 0, count: 0, lengths: sessionLengthBuckets.map(() => 0) });

/** The row a session counts in. */
export function dayOf(session: Session): DayTotal["day"] {
  return Number.isFinite(dateTime(session.start)) ? localDay(session.start) : undated;
}

/** Adds a session to its day's row (`sign` 1) or takes it away (-1). */
export function accountSession(row: DayTotal, session: Session, sign: 1 | -1) {
  row.count += sign;
  if (session.end === undefined) return;
  const length = sessionDuration(session);
  row.closed += sign * length;
  // Only a session with an end counts in a length class; an unreadable end counts as no time.
  if (session.end) row.lengths[lengthClass(length)]! += sign;
}

/** The rows of every day with sessions, computed from the sessions themselves. */
export function dayTotalsOf(sessions: readonly Session[]): DayTotal[] {
  const rows = new Map<DayTotal["day"], DayTotal>();
  for (const session of sessions) {
    const day = dayOf(session);
    let row = rows.get(day);
    if (!row) rows.set(day, (row = emptyDay(day)));
    accountSession(row, session, 1);
  }
  return [...rows.values()];
}
