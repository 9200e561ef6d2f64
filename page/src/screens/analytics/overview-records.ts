// What the analytics overview reads: the tasks and projects, and time from the kept totals (per
// task, per project, per day and length class) instead of every session, so that its reads stay
// the same size however many sessions there are, and a change to one session moves one day.
import { useMemo } from "react";
import { db } from "../../store/db";
import { dayOf, dayStart, localDay, sessionLengthBuckets, undated, zoneKey, type DayTotal } from "../../store/day-totals";
import { useSharedLive } from "../../store/live";
import { liveProjects, liveTasks } from "../../store/queries";
import { daysInZone } from "../../store/session-totals";
import { liveStats, type Stats } from "../../store/stats";
import type { Id, Project, Session, Stored, Task } from "../../store/types";
import { sessionDuration } from "../../time/format";
import { addTo, rangeBounds, startedWithin, type DayRange } from "./analytics-data";

/**
 * The only range the screen holds that starts within a day is the daily chart's first one, 30 days
 * back at the time of day the screen opened; once the screen has stayed open past midnight, that
 * day is 31 days back. Every other range starts at a midnight. The sessions of those two days are
 * read themselves (a few hundred, where every day back to the first would be thousands).
 */
const cutDaysBack = { from: 31, to: 29 };

const midnightDaysBack = (days: number) => {
  const at = new Date();
  at.setHours(0, 0, 0, 0);
  at.setDate(at.getDate() - days);
  return at;
};

export interface Sums {
  stats: Stats;
  /** Milliseconds per local day of every session started on it (an open one up to `now`); each day with a session. */
  days: ReadonlyMap<number, number>;
  /** Closed sessions per length class. */
  lengths: readonly number[];
  /** Milliseconds per task (an open session up to `now`); each task with a session. */
  taskTime: ReadonlyMap<Id, number>;
  /** How many sessions there are. */
  sessionCount: number;
  /** The sessions started on the local days 31 and 30 days before today. */
  recent: readonly Session[];
  now: number;
  /** Whether the kept days follow the present zone's calendar. */
  inZone: boolean;
}

export interface Overview extends Sums {
  tasks: readonly Stored<Task>[];
  projects: readonly Stored<Project>[];
}

/** The overview's sums, as one live query: a write to the sessions reads no task. */
export async function liveOverviewSums(): Promise<Sums> {
  const [stats, dayRows, taskRows, recent, inZone] = await Promise.all([
    liveStats(),
    db.dayTotals.where("day").notEqual(zoneKey).toArray() as Promise<DayTotal[]>,
    db.sessionTotals.toArray(),
    db.sessions.where("start").between(midnightDaysBack(cutDaysBack.from), midnightDaysBack(cutDaysBack.to), true, false).toArray(),
    daysInZone(db),
  ]);
  const now = Date.now();
  const days = new Map<number, number>();
  const lengths = sessionLengthBuckets.map(() => 0);
  let sessionCount = 0;
  for (const row of dayRows) {
    sessionCount += row.count;
    row.lengths.forEach((count, i) => (lengths[i]! += count));
    if (row.day !== undated) days.set(row.day, row.closed);
  }
  const taskTime = new Map<Id, number>();
  for (const row of taskRows) {
    let ms = row.closed;
    for (const open of row.open ?? []) {
      const running = sessionDuration({ start: open.start }, now);
      ms += running;
      const day = dayOf({ taskId: row.taskId, start: open.start });
      if (day !== undated) addTo(days, day, running);
    }
    taskTime.set(row.taskId, ms);
  }
  return { stats, days, lengths, taskTime, sessionCount, recent, now, inZone };
}

/** The overview, live; nothing until the tasks, the projects and the sums have each answered. */
export function useOverview(): Overview | undefined {
  const tasks = useSharedLive(liveTasks);
  const projects = useSharedLive(liveProjects);
  const sums = useSharedLive(liveOverviewSums);
  return useMemo(
    () =>
      tasks.status === "ready" && projects.status === "ready" && sums.status === "ready"
        ? { ...sums.value, tasks: tasks.value, projects: projects.value }
        : undefined,
    [tasks, projects, sums],
  );
}

/**
 * Milliseconds per local day of the sessions started within `range` (one the screen can hold):
 * whole days from the kept sums, a day the range cuts from the sessions themselves (see
 * `cutDaysBack`).
 */
export function daySumsWithin({ days, recent, now }: Overview, range: DayRange | undefined): Map<number, number> {
  const bounds = rangeBounds(range);
  const sums = new Map<number, number>();
  const cut = new Set<number>();
  for (const [day, ms] of days) {
    const start = dayStart(day).getTime();
    const end = dayStart(day + 1).getTime() - 1;
    if (end < bounds.from || start > bounds.to) continue;
    if (start >= bounds.from && end <= bounds.to) sums.set(day, ms);
    else cut.add(day);
  }
  for (const session of recent) {
    if (!startedWithin(session, bounds)) continue;
    const day = localDay(session.start);
    if (cut.has(day)) addTo(sums, day, sessionDuration(session, now));
  }
  return sums;
}
