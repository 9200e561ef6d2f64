import { useMemo } from "react";
import { liveSessions } from "../store/queries";
import { useLive } from "../store/live";
import type { Id } from "../store/types";
import { totalDuration } from "../engine/format";

/**
 * `liveTaskTotalTime`: the task's total time, an open session counted up to now. Recomputed when
 * its sessions change and whenever `tick` moves; 0 while loading or without sessions.
 */
export function useLiveTaskTotalTime(taskId: Id | undefined, tick: number): number {
  const sessions = useLive(() => liveSessions(taskId ?? -1), [taskId]);
  return useMemo(
    () => (sessions.status === "ready" && taskId !== undefined ? totalDuration(sessions.value) : 0),
    // `tick` is a dependency on purpose: each tick recomputes against the current time.
    [sessions, taskId, tick],
  );
}
