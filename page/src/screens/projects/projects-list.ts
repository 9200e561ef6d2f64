// The projects list's figures and order: each project's task count and time worked, sorted by
// name, tasks or time, narrowed by a typed text.
import { totalAt } from "../../time/running-total";
import { db } from "../../store/db";
import { liveProjects } from "../../store/queries";
import { runningTotalOf } from "../../store/session-totals";
import type { Id, Project, Stored } from "../../store/types";

export interface ProjectSummary {
  project: Stored<Project>;
  tasks: number;
  /** Time worked on the project's tasks, in milliseconds, an open session up to the read. */
  time: number;
}

export const projectSorts = [
  { value: "created", label: "Created" },
  { value: "name", label: "Name" },
  { value: "tasks", label: "Tasks" },
  { value: "time", label: "Time" },
] as const;
export type ProjectSort = (typeof projectSorts)[number]["value"];

/** Every project with its task count and time, in the order of `liveProjects`. */
export async function liveProjectSummaries(now = Date.now): Promise<ProjectSummary[]> {
  const projects = await liveProjects();
  // Walking the project index reads keys only, not the tasks.
  const byProject = db.tasks.orderBy("projectId");
  const [projectIds, taskIds] = await Promise.all([byProject.keys(), byProject.primaryKeys()]);
  const totals = await db.sessionTotals.bulkGet(taskIds as Id[]);
  const at = now();
  const tasks = new Map<Id, number>();
  const time = new Map<Id, number>();
  projectIds.forEach((projectId, i) => {
    const id = projectId as Id;
    tasks.set(id, (tasks.get(id) ?? 0) + 1);
    time.set(id, (time.get(id) ?? 0) + totalAt(runningTotalOf(totals[i]), at));
  });
  return projects.map((project) => ({ project, tasks: tasks.get(project.id) ?? 0, time: time.get(project.id) ?? 0 }));
}

const byName = (a: ProjectSummary, b: ProjectSummary) => a.project.name.localeCompare(b.project.name, undefined, { sensitivity: "base", numeric: true });
const comparators: Record<ProjectSort, (a: ProjectSummary, b: ProjectSummary) => number> = {
  // The stored order, as created: the sort is stable.
  created: () => 0,
  name: byName,
  // The most tasks, the most time first; equal ones by name.
  tasks: (a, b) => b.tasks - a.tasks || byName(a, b),
  time: (a, b) => b.time - a.time || byName(a, b),
};

/** The projects whose name or description holds `text` (any case), in the chosen order. */
export function shownProjects(summaries: readonly ProjectSummary[], sort: ProjectSort, text: string): ProjectSummary[] {
  const needle = text.trim().toLocaleLowerCase();
  const kept = needle ? summaries.filter(({ project }) => `${project.name}\n${project.description ?? ""}`.toLocaleLowerCase().includes(needle)) : [...summaries];
  return kept.sort(comparators[sort]);
}
