import { liveTaskTime } from "../store/queries";
import { useLive } from "../store/live";
import type { Id } from "../store/types";
import { noTime, type RunningTotal } from "../time/running-total";

/**
 * The task's time, live: its closed sessions' total and the starts of its open ones (shown with
 * `RunningTime`, which counts them up to now). Nothing while loading or without a task.
 */
export function useLiveTaskTime(taskId: Id | undefined): RunningTotal {
  const time = useLive(() => liveTaskTime(taskId), [taskId]);
  return time.status === "ready" ? time.value : noTime;
}
