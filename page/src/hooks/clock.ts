// One clock for every running figure on screen. It moves once a second while something shows it,
// and only the components that read it redraw: a tick touches the clocks and nothing else.
import { useSyncExternalStore } from "react";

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
