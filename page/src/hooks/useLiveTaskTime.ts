import { useMemo } from "react";
import { liveSessions } from "../store/queries";
import { useLive } from "../store/live";
import type { Id } from "../store/types";
import { runningTotal, type RunningTotal } from "./clock";

const none: RunningTotal = { closed: 0, openStarts: [] };

/**
 * The task's time, live: its closed sessions' total and the starts of its open ones (shown with
 * `RunningTime`, which counts them up to now). Nothing while loading or without a task.
 */
export function useLiveTaskTime(taskId: Id | undefined): RunningTotal {
  const sessions = useLive(() => liveSessions(taskId ?? -1), [taskId]);
  return useMemo(() => (sessions.status === "ready" && taskId !== undefined ? runningTotal(sessions.value) : none), [sessions, taskId]);
}
