import { useEffect, useState } from "react";
import { pauseTask, startTask, stopTask } from "../engine/time-tracking";

/**
 * `timerControls` of one screen: a `tick` that grows by one every second while `enabled`
 * (and keeps its value when it stops), with the three timer operations.
 */
export function useTimerControls(enabled = true) {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!enabled) return;
    const timer = setInterval(() => setTick((t) => t + 1), 1000);
    return () => clearInterval(timer);
  }, [enabled]);
  return { tick, startTask, pauseTask, stopTask };
}
