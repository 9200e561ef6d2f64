import { shownProjectColor } from "../engine/project-color";
import { dateTime, sessionDuration } from "../engine/format";
import { defaultStatusColors } from "./settings";
import { db } from "./db";
import { runningTotalOf } from "./session-totals";
import { totalAt } from "../hooks/clock";
import type { Id, Project, Session, Task, TaskStatus } from "./types";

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
 * Statistics over all tasks and projects and every session, from the kept session totals: no
 * session is read. An open session counts up to now.
 */
export async function liveStats(): Promise<Stats> {
  const [tasks, totals, projects] = await Promise.all([db.tasks.toArray(), db.sessionTotals.toArray(), db.projects.toArray()]);
  const now = Date.now();
  return statsFrom(
    tasks,
    totals.map((row) => [row.taskId, totalAt(runningTotalOf(row), now)] as const),
    projects,
  );
}

/** The same statistics over sessions already read, those that started within the range; an open session counts up to `now`. */
export function statsOf(
  tasks: readonly Task[],
  allSessions: readonly Session[],
  projects: readonly Project[],
  range?: StatsRange,
  now: number = Date.now(),
): Stats {
  const from = range?.start.getTime() ?? -Infinity;
  const to = range?.end.getTime() ?? Infinity;
  const sessions = range
    ? allSessions.filter((s) => dateTime(s.start) >= from && dateTime(s.start) <= to)
    : allSessions;
  return statsFrom(
    tasks,
    sessions.map((s) => [s.taskId, sessionDuration(s, now)] as const),
    projects,
  );
}

/** The statistics from each task's time, as (task id, milliseconds) in any number of parts. */
function statsFrom(tasks: readonly Task[], times: readonly (readonly [Id, number])[], projects: readonly Project[]): Stats {
  const statusDistribution: Partial<Record<TaskStatus, number>> = {};
  const projectOfTask = new Map<Id, Id | undefined>();
  for (const task of tasks) {
    statusDistribution[task.status] = (statusDistribution[task.status] ?? 0) + 1;
    projectOfTask.set(task.id!, task.projectId);
  }

  const projectById = new Map<Id, Project>(projects.map((p) => [p.id!, p]));
  const perProject = new Map<Id, ProjectTime>();
  let totalFocusedTime = 0;
  for (const [taskId, duration] of times) {
    totalFocusedTime += duration;
    const projectId = projectOfTask.get(taskId);
    if (projectId === undefined) continue;
    let entry = perProject.get(projectId);
    if (!entry) {
      const project = projectById.get(projectId);
      entry = {
        projectId,
        projectName: project?.name ?? unassignedProject.name,
        color: project ? shownProjectColor(project.color) : unassignedProject.color,
        totalTime: 0,
      };
      perProject.set(projectId, entry);
    }
    entry.totalTime += duration;
  }

  return {
    totalFocusedTime,
    tasksCompleted: statusDistribution.done ?? 0,
    tasksInProgress: statusDistribution.in_progress ?? 0,
    totalTasks: tasks.length,
    timePerProject: [...perProject.values()],
    statusDistribution,
  };
}
