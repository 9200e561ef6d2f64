// What the analytics charts receive, computed from the tasks, projects and sessions. Pure: the
// screen holds the live queries and passes their results in. Dates follow the local calendar.
import { dateTime, monthDay, sessionDuration } from "../../time/format";
import { wholePercent } from "../../engine/percent";
import { shownProjectColor } from "../../store/project-color";
import { taskStatuses, type Id, type Project, type Session, type Stored, type Task, type TaskStatus } from "../../store/types";

/** Hours with two decimals. */
export const hoursOf = (ms: number) => Math.round((ms / 3_600_000) * 100) / 100;

const minute = 60_000;
const hour = 60 * minute;

export const sessionLengthBuckets: readonly { label: string; below: number }[] = [
  { label: "<15m", below: 15 * minute },
  { label: "15-30m", below: 30 * minute },
  { label: "30-60m", below: hour },
  { label: "1-2h", below: 2 * hour },
  { label: "2-4h", below: 4 * hour },
  { label: "4h+", below: Infinity },
];
const deepWork = new Set(["1-2h", "2-4h", "4h+"]);

/** Closed sessions per length class, in table order, and the share (whole percent) of an hour or more. */
export function sessionLengths(sessions: readonly Session[]): { rows: { label: string; count: number }[]; deepWorkShare: number } {
  const rows = sessionLengthBuckets.map(({ label }) => ({ label, count: 0 }));
  let closed = 0;
  for (const session of sessions) {
    if (!session.end) continue;
    closed++;
    const length = sessionDuration(session);
    rows[sessionLengthBuckets.findIndex((b) => length < b.below)]!.count++;
  }
  const deep = rows.filter((r) => deepWork.has(r.label)).reduce((sum, r) => sum + r.count, 0);
  return { rows, deepWorkShare: wholePercent(deep, closed) };
}

export interface DayRange {
  from?: Date;
  to?: Date;
}

const endOfDay = (day: Date) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), 23, 59, 59, 999);

/**
 * The local calendar day of a date as a whole number (days since 1 January 1970): one offset
 * lookup, where year, month and day would take three. Every instant of a local day gives the same
 * number, also on the days the clocks change.
 */
const localDay = (date: Date) => Math.floor((date.getTime() - date.getTimezoneOffset() * 60_000) / 86_400_000);
/** Local midnight of a day number. */
const dayStart = (day: number) => {
  const utc = new Date(day * 86_400_000);
  return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate());
};

/** The instants a range keeps, from the start day's midnight to the end day's last millisecond. */
function rangeBounds(range: DayRange | undefined): { from: number; to: number } {
  return { from: range?.from ? range.from.getTime() : -Infinity, to: range?.to ? endOfDay(range.to).getTime() : Infinity };
}

// A start that is no readable date has no day to fall on.
const startedWithin = (session: Session, bounds: { from: number; to: number }) => {
  const start = dateTime(session.start);
  return start >= bounds.from && start <= bounds.to;
};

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
  const totals = new Map<Id, number>();
  const bounds = rangeBounds(range);
  for (const session of sessions) {
    if (startedWithin(session, bounds)) totals.set(session.taskId, (totals.get(session.taskId) ?? 0) + sessionDuration(session, now));
  }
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
  const totals = new Map<number, number>();
  const bounds = rangeBounds(range);
  for (const session of sessions) {
    if (!startedWithin(session, bounds)) continue;
    const day = localDay(session.start);
    totals.set(day, (totals.get(day) ?? 0) + sessionDuration(session, now));
  }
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
  const totals = weekdays.map(() => 0);
  const dates = weekdays.map(() => new Set<number>());
  const all = rangeBounds(undefined);
  for (const session of sessions) {
    if (!startedWithin(session, all)) continue;
    const day = localDay(session.start);
    // 1 January 1970 was a Thursday.
    const weekday = (day + 4) % 7;
    totals[weekday]! += sessionDuration(session, now);
    dates[weekday]!.add(day);
  }
  const averages = totals.map((ms, i) => hoursOf(ms / Math.max(1, dates[i]!.size)));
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
  const taskProject = new Map<Id, Id>();
  for (const task of tasks) {
    if (task.projectId === undefined) continue;
    taskProject.set(task.id, task.projectId);
    entry(task.projectId).estimate += task.estimatedTime ?? 0;
  }
  for (const session of sessions) {
    const projectId = taskProject.get(session.taskId);
    if (projectId !== undefined) entry(projectId).actual += sessionDuration(session, now);
  }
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
