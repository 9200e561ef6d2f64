// One clock for every running figure on screen. It moves once a second while something shows it,
// and only the components that read it redraw: a tick touches the clocks and nothing else.
import { useSyncExternalStore } from "react";
import { dateTime } from "../engine/format";
import type { Session } from "../store/types";

const listeners = new Set<() => void>();
let now = Date.now();
let timer: ReturnType<typeof setInterval> | undefined;

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (timer === undefined) {
    now = Date.now();
    timer = setInterval(() => {
      now = Date.now();
      for (const notify of listeners) notify();
    }, 1000);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      clearInterval(timer);
      timer = undefined;
    }
  };
}

/** The current time, moving once a second; the component redraws with it. */
export function useNow(): number {
  return useSyncExternalStore(subscribe, () => now);
}

/** Time split into what is settled and what still runs: closed sessions, and the starts of open ones. */
export interface RunningTotal {
  closed: number;
  openStarts: readonly number[];
}

/** No time at all: nothing closed, nothing running. */
export const noTime: RunningTotal = { closed: 0, openStarts: [] };

export function runningTotal(sessions: readonly Pick<Session, "start" | "end">[]): RunningTotal {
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
