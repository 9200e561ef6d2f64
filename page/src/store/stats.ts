import { shownProjectColor } from "../engine/project-color";
import { dateTime, sessionDuration } from "../engine/format";
import { defaultStatusColors } from "./settings";
import { db } from "./db";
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

/** Statistics over all tasks and projects and the sessions that started within the range. */
export async function liveStats(range?: StatsRange): Promise<Stats> {
  const [tasks, sessions, projects] = await Promise.all([db.tasks.toArray(), db.sessions.toArray(), db.projects.toArray()]);
  return statsOf(tasks, sessions, projects, range);
}

/** `liveStats` over records already read; an open session counts up to `now`. */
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
