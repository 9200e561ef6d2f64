import { useCallback, useRef, useState } from "react";

/**
 * Guards a submit: while one run is in flight, further calls are ignored (a double click creates
 * one record, not two). An action that returns true has finished the form (the screen is being
 * left), so the guard stays closed: a click that lands before the next screen is drawn does nothing.
 * `busy` lets the button show it.
 */
export function useOneAtATime<A extends unknown[]>(action: (...args: A) => Promise<boolean>) {
  const locked = useRef(false);
  const [busy, setBusy] = useState(false);
  const latest = useRef(action);
  latest.current = action;
  const run = useCallback(async (...args: A) => {
    if (locked.current) return;
    locked.current = true;
    setBusy(true);
    let finished = false;
    try {
      finished = await latest.current(...args);
    } finally {
      if (!finished) {
        locked.current = false;
        setBusy(false);
      }
    }
  }, []);
  return { run, busy };
}
