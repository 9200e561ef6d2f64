// A total of recorded time that may still be running, kept as what is settled and what still runs.
import { dateTime, type TimeSpan } from "./format";

/** Time split into what is settled and what still runs: closed sessions, and the starts of open ones. */
export interface RunningTotal {
  closed: number;
  openStarts: readonly number[];
}

/** No time at all: nothing closed, nothing running. */
export const noTime: RunningTotal = { closed: 0, openStarts: [] };

export function runningTotal(sessions: readonly TimeSpan[]): RunningTotal {
  let closed = 0;
  const openStarts: number[] = [];
  for (const session of sessions) {
    const start = dateTime(session.start);
    if (session.end === undefined) {
      if (Number.isFinite(start)) openStarts.push(start);
      continue;
    }
    const duration = dateTime(session.end) - start;
    if (Number.isFinite(duration)) closed += duration;
  }
  return { closed, openStarts };
}

/** The total at `at`: the closed time and each open session up to `at`. */
export function totalAt({ closed, openStarts }: RunningTotal, at: number): number {
  let total = closed;
  for (const start of openStarts) total += at - start;
  return total;
}
