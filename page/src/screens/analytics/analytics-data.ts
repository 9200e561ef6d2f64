// What the analytics charts receive. Pure: the screen holds the live queries and passes their
// results in. Each chart is computed from sums (per task, per day, per length class), which come
// either from the sessions themselves or from the kept totals (overview-records.ts). Dates follow
// the local calendar.
import { dateTime, monthDay, sessionDuration } from "../../time/format";
import { wholePercent } from "../../engine/percent";
import { dayStart, dayTotalsOf, localDay, sessionLengthBuckets } from "../../store/day-totals";
import { shownProjectColor } from "../../store/project-color";
import { taskStatuses, type Id, type Project, type Session, type Stored, type Task, type TaskStatus } from "../../store/types";

export { sessionLengthBuckets };

/** Hours with two decimals. */
export const hoursOf = (ms: number) => Math.round((ms / 3_600_000) * 100) / 100;

const deepWork = new Set(["1-2h", "2-4h", "4h+"]);

/** The chart of closed sessions per length class (counts in table order) and the share (whole percent) of an hour or more. */
export function lengthRows(counts: readonly number[]): { rows: { label: string; count: number }[]; deepWorkShare: number } {
  const rows = sessionLengthBuckets.map(({ label }, i) => ({ label, count: counts[i] ?? 0 }));
  const closed = rows.reduce((sum, r) => sum + r.count, 0);
  const deep = rows.filter((r) => deepWork.has(r.label)).reduce((sum, r) => sum + r.count, 0);
  return { rows, deepWorkShare: wholePercent(deep, closed) };
}

/** Closed sessions per length class, in table order, and the share (whole percent) of an hour or more. */
export function sessionLengths(sessions: readonly Session[]) {
  const counts = sessionLengthBuckets.map(() => 0);
  for (const day of dayTotalsOf(sessions)) day.lengths.forEach((count, i) => (counts[i]! += count));
  return lengthRows(counts);
}

export interface DayRange {
  from?: Date;
  to?: Date;
}

const endOfDay = (day: Date) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), 23, 59, 59, 999);

export interface Bounds {
  from: number;
  to: number;
}

/** The instants a range keeps, from the start day's midnight to the end day's last millisecond. */
export function rangeBounds(range: DayRange | undefined): Bounds {
  return { from: range?.from ? range.from.getTime() : -Infinity, to: range?.to ? endOfDay(range.to).getTime() : Infinity };
}

// A start that is no readable date has no day to fall on.
export const startedWithin = (session: Session, bounds: Bounds) => {
  const start = dateTime(session.start);
  return start >= bounds.from && start <= bounds.to;
};

/** Adds `ms` to `key`'s sum. */
export function addTo<K>(sums: Map<K, number>, key: K, ms: number) {
  sums.set(key, (sums.get(key) ?? 0) + ms);
}

/** Milliseconds per task of the sessions started within `bounds`; every task with such a session has a sum. */
export function taskSums(sessions: readonly Session[], bounds: Bounds, now = Date.now()): Map<Id, number> {
  const sums = new Map<Id, number>();
  for (const session of sessions) if (startedWithin(session, bounds)) addTo(sums, session.taskId, sessionDuration(session, now));
  return sums;
}

/** Milliseconds per local day of the sessions started within `bounds`; every day with such a session has a sum. */
export function daySums(sessions: readonly Session[], bounds: Bounds, now = Date.now()): Map<number, number> {
  const sums = new Map<number, number>();
  for (const session of sessions) if (startedWithin(session, bounds)) addTo(sums, localDay(session.start), sessionDuration(session, now));
  return sums;
}

const cut = (text: string, length: number) => (text.length > length ? `${text.slice(0, length)}…` : text);

export interface TaskTimeRow {
  name: string;
  hours: number;
  fill: string;
}

/** Hours per task in the range (and the project, unless "all"), most first, at most 15. */
export function taskTimeBreakdown(
  tasks: readonly Stored<Task>[],
  projects: readonly Stored<Project>[],
  sessions: readonly Session[],
  project: "all" | Id,
  range: DayRange | undefined,
  now = Date.now(),
): TaskTimeRow[] {
  return taskTimeRows(tasks, projects, taskSums(sessions, rangeBounds(range), now), project);
}

/** Hours per task from its sum (tasks without one are left out), in the project unless "all", most first, at most 15. */
export function taskTimeRows(tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[], totals: ReadonlyMap<Id, number>, project: "all" | Id): TaskTimeRow[] {
  const colors = new Map(projects.map((p) => [p.id, shownProjectColor(p.color)]));
  return tasks
    .filter((t) => totals.has(t.id) && (project === "all" || t.projectId === project))
    .map((t) => ({ name: cut(t.title, 20), hours: hoursOf(totals.get(t.id)!), fill: (t.projectId !== undefined && colors.get(t.projectId)) || "#484847" }))
    .sort((a, b) => b.hours - a.hours)
    .slice(0, 15);
}

/**
 * Hours per local day of the sessions' starts. With a whole range, one row per day from the start
 * instant, stepping a calendar day while not past the end (zeros included); otherwise the days
 * with sessions, in date order.
 */
export function dailyRows(sessions: readonly Session[], range: DayRange | undefined, now = Date.now()): { label: string; hours: number }[] {
  return dayRows(daySums(sessions, rangeBounds(range), now), range);
}

/** `dailyRows` from the sums per day of the sessions within the range. */
export function dayRows(totals: ReadonlyMap<number, number>, range: DayRange | undefined): { label: string; hours: number }[] {
  if (range?.from && range.to) {
    const rows: { label: string; hours: number }[] = [];
    for (let day = new Date(range.from); day.getTime() <= range.to.getTime(); day.setDate(day.getDate() + 1)) {
      rows.push({ label: monthDay(day), hours: hoursOf(totals.get(localDay(day)) ?? 0) });
    }
    return rows;
  }
  return [...totals.entries()].sort(([a], [b]) => a - b).map(([day, ms]) => ({ label: monthDay(dayStart(day)), hours: hoursOf(ms) }));
}

const weekdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

/** Average hours per weekday over the dates worked on it; bright when within 80 % of the best. */
export function weekdayAverages(sessions: readonly Session[], now = Date.now()): { day: string; avgHours: number; bright: boolean }[] {
  return weekdayRows(daySums(sessions, rangeBounds(undefined), now));
}

/** `weekdayAverages` from the sums of every day with sessions. */
export function weekdayRows(days: ReadonlyMap<number, number>): { day: string; avgHours: number; bright: boolean }[] {
  const totals = weekdays.map(() => 0);
  const dates = weekdays.map(() => 0);
  for (const [day, ms] of days) {
    // 1 January 1970 was a Thursday.
    const weekday = (((day + 4) % 7) + 7) % 7;
    totals[weekday]! += ms;
    dates[weekday]!++;
  }
  const averages = totals.map((ms, i) => hoursOf(ms / Math.max(1, dates[i]!)));
  const best = Math.max(...averages);
  return weekdays.map((day, i) => ({ day, avgHours: averages[i]!, bright: averages[i]! >= 0.8 * best }));
}

/** Estimated and tracked hours per project, most tracked first; projects with neither are left out. */
export function projectBurndown(
  tasks: readonly Stored<Task>[],
  projects: readonly Stored<Project>[],
  sessions: readonly Session[],
  now = Date.now(),
): { name: string; estimated: number; actual: number }[] {
  const projectOfTask = new Map(tasks.map((t) => [t.id, t.projectId]));
  const actual = new Map<Id, number>();
  for (const session of sessions) {
    const projectId = projectOfTask.get(session.taskId);
    if (projectId !== undefined) addTo(actual, projectId, sessionDuration(session, now));
  }
  return burndownRows(tasks, projects, actual);
}

/** `projectBurndown` from the time of each project's tasks. */
export function burndownRows(
  tasks: readonly Stored<Task>[],
  projects: readonly Stored<Project>[],
  actual: ReadonlyMap<Id, number>,
): { name: string; estimated: number; actual: number }[] {
  const byId = new Map(projects.map((p) => [p.id, p]));
  const entries = new Map<Id, { name: string; color: string; estimate: number; actual: number }>();
  const entry = (projectId: Id) => {
    let found = entries.get(projectId);
    if (!found) {
      const project = byId.get(projectId);
      found = { name: project?.name ?? "Unknown", color: project ? shownProjectColor(project.color) : "#484847", estimate: 0, actual: 0 };
      entries.set(projectId, found);
    }
    return found;
  };
  for (const task of tasks) if (task.projectId !== undefined) entry(task.projectId).estimate += task.estimatedTime ?? 0;
  for (const [projectId, ms] of actual) entry(projectId).actual += ms;
  return [...entries.values()]
    .filter((e) => e.estimate > 0 || e.actual > 0)
    .map((e) => ({ name: cut(e.name, 15), estimated: hoursOf(e.estimate), actual: hoursOf(e.actual) }))
    .sort((a, b) => b.actual - a.actual);
}

/** Per day (every task's creation and change day, and today): the tasks created by its end, by present status. */
export function statusFlow(tasks: readonly Task[], now = Date.now()): ({ label: string } & Record<TaskStatus, number>)[] {
  const days = new Set<number>([localDay(new Date(now))]);
  for (const task of tasks) {
    for (const date of [task.createdAt, task.updatedAt]) if (!Number.isNaN(dateTime(date))) days.add(localDay(date));
  }
  // One sweep: tasks by creation, each counted from its day on.
  const created = tasks.filter((t) => !Number.isNaN(dateTime(t.createdAt))).sort((a, b) => a.createdAt.getTime() - b.createdAt.getTime());
  const counts = Object.fromEntries(taskStatuses.map((s) => [s, 0])) as Record<TaskStatus, number>;
  let next = 0;
  return [...days]
    .sort((a, b) => a - b)
    .map((day) => {
      const end = dayStart(day + 1).getTime() - 1;
      for (; next < created.length && created[next]!.createdAt.getTime() <= end; next++) {
        const status = created[next]!.status;
        if (Object.hasOwn(counts, status)) counts[status]++;
      }
      return { label: monthDay(dayStart(day)), ...counts };
    });
}

/** The three headline tiles' figures. */
export function headlineFigures(stats: { totalFocusedTime: number; tasksCompleted: number; totalTasks: number }) {
  return {
    focusedHours: (stats.totalFocusedTime / 3_600_000).toFixed(1),
    velocity: (stats.totalTasks ? stats.tasksCompleted / stats.totalTasks : 0).toFixed(2),
    velocityText: stats.tasksCompleted > 0 ? "Active Performance" : "No completions yet",
  };
}

/** The ring's centre: the entry with the greatest count (the earlier on a tie) and its whole-percent share. */
export function leadingEntry<T extends { value: number }>(entries: readonly T[]): { entry: T; share: number } | undefined {
  if (entries.length === 0) return undefined;
  const entry = entries.reduce((best, e) => (e.value > best.value ? e : best));
  const sum = entries.reduce((total, e) => total + e.value, 0);
  return { entry, share: wholePercent(entry.value, sum) };
}

/** The fallback colours of "Project Time Allocation", by position. */
export const analyticsPalette = ["#de8eff", "#00fbfb", "#69fd5d", "#ff6e84", "#b90afc", "#484847"] as const;

/** Project time rows, largest first, each with its bar's width (share of the largest) and colour. */
export function allocationRows(entries: readonly { projectName: string; color: string; totalTime: number }[]) {
  const sorted = [...entries].sort((a, b) => b.totalTime - a.totalTime);
  const largest = sorted[0]?.totalTime ?? 0;
  return sorted.map((e, i) => ({
    name: e.projectName,
    hours: (e.totalTime / 3_600_000).toFixed(1),
    width: largest ? (e.totalTime / largest) * 100 : 0,
    color: e.color || analyticsPalette[i % analyticsPalette.length]!,
  }));
}
