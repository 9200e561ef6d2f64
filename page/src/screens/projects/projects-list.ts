// The projects list's figures and order: each project's task count and time worked, sorted by
// name, tasks or time, narrowed by a typed text.
import { totalAt } from "../../time/running-total";
import { db } from "../../store/db";
import { liveProjects, liveProjectTimes } from "../../store/queries";
import type { Project, Stored } from "../../store/types";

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
  const [projects, times] = await Promise.all([liveProjects(), liveProjectTimes()]);
  // One count of the project index a project: neither the tasks nor their keys are read.
  const counts = await Promise.all(projects.map((project) => db.tasks.where("projectId").equals(project.id).count()));
  const at = now();
  return projects.map((project, i) => {
    const time = times.get(project.id);
    return { project, tasks: counts[i]!, time: time ? totalAt(time, at) : 0 };
  });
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
