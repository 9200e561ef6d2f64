import { shownProjectColor } from "./project-color";
import { dateTime, sessionDuration } from "../time/format";
import { defaultStatusColors } from "./settings";
import { db } from "./db";
import { liveOpenSessions } from "./queries";
import { allSessions } from "./session-totals";
import { taskStatuses, type Id, type Project, type Session, type Task, type TaskStatus } from "./types";

export interface ProjectTime {
  projectId: Id;
  projectName: string;
  color: string;
  totalTime: number;
}

export interface Stats {
  totalFocusedTime: number;
  tasksCompleted: number;
  tasksInProgress: number;
  totalTasks: number;
  timePerProject: ProjectTime[];
  /** Keys in the order each status first occurs among the tasks. */
  statusDistribution: Partial<Record<TaskStatus, number>>;
}

export interface StatsRange {
  start: Date;
  end: Date;
}

export const unassignedProject = { name: "Unassigned", color: defaultStatusColors.not_started } as const;

/**
 * Statistics over all tasks and projects and every session, without reading them: the tasks are
 * counted through the status index and the time comes from the kept totals, an open session
 * counted up to now.
 */
export async function liveStats(): Promise<Stats> {
  const [totalTasks, byStatus, times, projects, open] = await Promise.all([
    db.tasks.count(),
    Promise.all(
      taskStatuses.map(async (status) => {
        const [count, first] = await Promise.all([
          db.tasks.where("status").equals(status).count(),
          db.tasks.where("status").equals(status).limit(1).primaryKeys(),
        ]);
        return { status, count, first: first[0] ?? Infinity };
      }),
    ),
    db.timeTotals.toArray(),
    db.projects.toArray(),
    liveOpenSessions(),
  ]);
  const now = Date.now();
  const owners = await db.tasks.bulkGet([...new Set(open.map((s) => s.taskId))]);
  const projectOfTask = new Map(owners.filter((t) => t !== undefined).map((t) => [t.id!, t.projectId]));

  const statusDistribution: Partial<Record<TaskStatus, number>> = {};
  for (const { status, count } of byStatus.filter((s) => s.count > 0).sort((a, b) => a.first - b.first)) statusDistribution[status] = count;

  const projectById = new Map<Id, Project>(projects.map((p) => [p.id!, p]));
  const perProject = new Map<Id, ProjectTime>();
  let totalFocusedTime = 0;
  for (const row of times) {
    if (row.key === allSessions) totalFocusedTime += row.closed;
    else perProject.set(row.key, projectTime(row.key, projectById, row.closed));
  }
  for (const session of open) {
    const running = sessionDuration(session, now);
    totalFocusedTime += running;
    const projectId = projectOfTask.get(session.taskId);
    const entry = projectId === undefined ? undefined : perProject.get(projectId);
    if (entry) entry.totalTime += running;
  }
  return statsFrom(statusDistribution, totalTasks, totalFocusedTime, perProject);
}

function statsFrom(
  statusDistribution: Partial<Record<TaskStatus, number>>,
  totalTasks: number,
  totalFocusedTime: number,
  perProject: ReadonlyMap<Id, ProjectTime>,
): Stats {
  return {
    totalFocusedTime,
    tasksCompleted: statusDistribution.done ?? 0,
    tasksInProgress: statusDistribution.in_progress ?? 0,
    totalTasks,
    timePerProject: [...perProject.values()],
    statusDistribution,
  };
}

function projectTime(projectId: Id, projectById: ReadonlyMap<Id, Project>, totalTime: number): ProjectTime {
  const project = projectById.get(projectId);
  return {
    projectId,
    projectName: project?.name ?? unassignedProject.name,
    color: project ? shownProjectColor(project.color) : unassignedProject.color,
    totalTime,
  };
}

/** The same statistics over records already read, the sessions that started within the range; an open session counts up to `now`. */
export function statsOf(
  tasks: readonly Task[],
  everySession: readonly Session[],
  projects: readonly Project[],
  range?: StatsRange,
  now: number = Date.now(),
): Stats {
  const from = range?.start.getTime() ?? -Infinity;
  const to = range?.end.getTime() ?? Infinity;
  const sessions = range
    ? everySession.filter((s) => dateTime(s.start) >= from && dateTime(s.start) <= to)
    : everySession;

  const statusDistribution: Partial<Record<TaskStatus, number>> = {};
  const projectOfTask = new Map<Id, Id | undefined>();
  for (const task of tasks) {
    statusDistribution[task.status] = (statusDistribution[task.status] ?? 0) + 1;
    projectOfTask.set(task.id!, task.projectId);
  }

  const projectById = new Map<Id, Project>(projects.map((p) => [p.id!, p]));
  const perProject = new Map<Id, ProjectTime>();
  let totalFocusedTime = 0;
  for (const session of sessions) {
    const duration = sessionDuration(session, now);
    totalFocusedTime += duration;
    const projectId = projectOfTask.get(session.taskId);
    if (projectId === undefined) continue;
    let entry = perProject.get(projectId);
    if (!entry) perProject.set(projectId, (entry = projectTime(projectId, projectById, 0)));
    entry.totalTime += duration;
  }

  return statsFrom(statusDistribution, tasks.length, totalFocusedTime, perProject);
}
