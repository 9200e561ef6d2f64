// What the timeline screen shows, computed from the sessions and tasks it holds. Pure: `now` is
// passed in, so an open session counts up to the moment of computation.
import { dateTime, formatClock, sessionDuration } from "../../time/format";
import { wholePercent } from "../../engine/percent";
import type { Id, Session, Task, TaskStatus } from "../../store/types";

const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;

export type Intensity = "HIGH" | "MED" | "LOW";

/** A session's class by its length so far: two hours or more, half an hour or more, or less. */
export const sessionIntensity = (ms: number): Intensity => (ms >= 2 * hour ? "HIGH" : ms >= 30 * minute ? "MED" : "LOW");

export const intensityColors: Readonly<Record<Intensity, string>> = { HIGH: "#ff6e84", MED: "#de8eff", LOW: "#484847" };

/** The allocation chart's series, in stacking order. */
export const allocationColors = [
  { key: "deep", intensity: "HIGH", label: "Deep Work", color: "#00fbfb" },
  { key: "regular", intensity: "MED", label: "Regular", color: "#de8eff" },
  { key: "idle", intensity: "LOW", label: "Idle", color: "#484847" },
] as const;
export type AllocationSeries = (typeof allocationColors)[number]["key"];

export const allocationWeekdays = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"] as const;

export type AllocationWindow = "day" | "week" | "month";
export const allocationWindows: readonly AllocationWindow[] = ["day", "week", "month"];

/** Where a window begins: today's local midnight, or 7 or 30 days of 24 hours before now. */
export function windowStart(window: AllocationWindow, now: number): number {
  if (window === "week") return now - 7 * day;
  if (window === "month") return now - 30 * day;
  const today = new Date(now);
  return new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
}

export type AllocationRow = { day: (typeof allocationWeekdays)[number] } & Record<AllocationSeries, number>;

const twoDecimals = (hours: number) => Math.round(hours * 100) / 100;

/** Hours per local weekday (Monday first) and intensity of the sessions started since `from`; weeks add up. */
export function resourceAllocation(sessions: readonly Session[], from: number, now: number): AllocationRow[] {
  const rows: AllocationRow[] = allocationWeekdays.map((weekday) => ({ day: weekday, deep: 0, regular: 0, idle: 0 }));
  for (const session of sessions) {
    const start = dateTime(session.start);
    if (!(start >= from)) continue;
    const ms = sessionDuration(session, now);
    const series = allocationColors.find((s) => s.intensity === sessionIntensity(ms))!.key;
    rows[(session.start.getDay() + 6) % 7]![series] += ms / hour;
  }
  for (const row of rows) for (const { key } of allocationColors) row[key] = twoDecimals(row[key]);
  return rows;
}

/** What the figures need of all tasks: how many there are, how many are done, and which are blocked. */
export interface TaskFacts {
  total: number;
  done: number;
  blocked: ReadonlySet<Id>;
}

/** The four figures of the last seven days before `openedAt` (the moment the screen opened). */
export function sevenDayFigures(sessions: readonly Session[], tasks: TaskFacts, openedAt: number, now: number) {
  const from = openedAt - 7 * day;
  let total = 0;
  let deep = 0;
  let blocked = 0;
  for (const session of sessions) {
    if (!(dateTime(session.start) >= from)) continue;
    const ms = sessionDuration(session, now);
    total += ms;
    if (ms >= 30 * minute) deep += ms;
    if (tasks.blocked.has(session.taskId)) blocked += ms;
  }
  return {
    weeklyHours: total / hour,
    deepWorkRatio: wholePercent(deep, total),
    tasksCompleted: tasks.done,
    totalTasks: tasks.total,
    blockedHours: blocked / hour,
  };
}

/** From the earliest session start to now, as hh:mm:ss; "00:00:00" without sessions. */
export function uptime(earliest: Session | undefined, now: number): string {
  const start = earliest ? dateTime(earliest.start) : NaN;
  return formatClock(Number.isNaN(start) ? 0 : now - start);
}

/** The status a table row shows: running sessions are in progress, a deleted task's sessions done. */
export function sessionRowStatus(session: Session, task: Task | undefined): TaskStatus {
  if (session.end === undefined) return "in_progress";
  return task?.status ?? "done";
}
