// Time away from the computer: idle time, sleep and a locked screen. What the user was doing while
// away is asked once they are back; until they answer nothing of the recorded time changes. The
// absence under way and the open question are kept in the database, so that a reload or a restart
// asks the same question.
import { db } from "../store/db";
import { liveOpenSessions } from "../store/queries";
import type { OnSleep } from "../store/settings";
import type { Session, Stored } from "../store/types";
import { formatHourMinute, formatStartTime } from "../time/format";

export type AwayKind = "idle" | "sleep" | "lock";

export interface AwayRules {
  /** Minutes of idle time (and of a locked screen) that count as away; 0 turns this off. */
  idleThreshold: number;
  onSleep: OnSleep;
}

export interface Span {
  start: Date;
  end: Date;
}

export interface AwayState {
  /** Under way: since when, and whether a sleep was part of it (a sleep asks whatever its length). */
  absence?: { start: Date; slept: boolean };
  /** Waiting for the user's answer. */
  question?: Span;
}

const minute = 60_000;
const earlier = (a: Date, b: Date) => (a.getTime() <= b.getTime() ? a : b);
const later = (a: Date, b: Date) => (a.getTime() >= b.getTime() ? a : b);

/**
 * The user went away at `at` (the last input, for idle time). Answers the new state, or `stopAt`
 * when the rules say to stop the timers there and then without asking.
 */
export function wentAway(state: AwayState, kind: AwayKind, at: Date, rules: AwayRules): { state: AwayState; stopAt?: Date } {
  if (kind === "sleep" && rules.onSleep === "keep running") return { state };
  if (kind === "sleep" && rules.onSleep === "stop timers") return { state, stopAt: earlier(at, state.absence?.start ?? at) };
  if (kind !== "sleep" && rules.idleThreshold <= 0) return { state };
  const slept = kind === "sleep" || (state.absence?.slept ?? false);
  return { state: { ...state, absence: { start: earlier(at, state.absence?.start ?? at), slept } } };
}

/**
 * The user is back at `at`. `running` are the sessions open now: the absence becomes a question
 * when one of them already ran when the user left, and when it lasted the threshold (a sleep
 * always does). A question still open is widened to cover this absence too.
 */
export function cameBack(state: AwayState, at: Date, rules: AwayRules, running: readonly Pick<Session, "start">[]): AwayState {
  const { absence, question } = state;
  if (!absence) return state;
  const kept: AwayState = question ? { question } : {};
  const long = absence.slept || (rules.idleThreshold > 0 && at.getTime() - absence.start.getTime() >= rules.idleThreshold * minute);
  if (!long || !running.some((session) => session.start.getTime() <= absence.start.getTime())) return kept;
  const span = question ? { start: earlier(question.start, absence.start), end: later(question.end, at) } : { start: absence.start, end: at };
  return { question: span };
}

/** The sessions an answer ends: those open now that already ran when the user left. */
export function sessionsAway<S extends Pick<Session, "start" | "end">>(span: Span, sessions: readonly S[]): S[] {
  return sessions.filter((session) => session.end === undefined && session.start.getTime() <= span.start.getTime());
}

/** "From 12:03 to 12:47, 44 min"; a span over midnight names the first day. */
export function formatAwaySpan({ start, end }: Span): string {
  const sameDay = start.toDateString() === end.toDateString();
  const total = Math.max(0, Math.round((end.getTime() - start.getTime()) / minute));
  const hours = Math.floor(total / 60);
  const length = hours > 0 ? `${hours} h ${total % 60} min` : `${total} min`;
  return `From ${sameDay ? formatHourMinute(start) : formatStartTime(start)} to ${sameDay ? formatHourMinute(end) : formatStartTime(end)}, ${length}`;
}

/** Where the state is kept. */
export const awayStateKey = "timeAway";

export async function storedAwayState(): Promise<AwayState> {
  const row = await db.syncState.get(awayStateKey);
  return (row?.value as AwayState | undefined) ?? {};
}

/** Stores the state; called inside the caller's transaction over `syncState`. */
export async function storeAwayState(state: AwayState): Promise<void> {
  if (!state.absence && !state.question) await db.syncState.delete(awayStateKey);
  else await db.syncState.put({ key: awayStateKey, value: state });
}

/** Applies `change` to the stored state in one transaction, with the sessions open at that moment. */
export function changeAwayState<T>(change: (state: AwayState, open: Stored<Session>[]) => { state: AwayState; result: T }): Promise<T> {
  return db.transaction("rw", [db.syncState, db.sessionTotals], async () => {
    const { state, result } = change(await storedAwayState(), await liveOpenSessions());
    await storeAwayState(state);
    return result;
  });
}
