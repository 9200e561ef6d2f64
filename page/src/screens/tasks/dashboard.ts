import { wholePercent } from "../../engine/percent";
import { shownProjectColor } from "../../store/project-color";
import { formatStatusLabel, statusColor } from "../../engine/status";
import type { Stats } from "../../store/stats";
import { unassignedProject } from "../../store/stats";
import { taskStatuses, type Project, type Stored, type Task } from "../../store/types";

export interface TaskGroup {
  key: string;
  label: string;
  color: string;
  tasks: Stored<Task>[];
}

/** One group per status that has tasks, in status order; tasks in order of creation. */
export function groupByStatus(tasks: readonly Stored<Task>[]): TaskGroup[] {
  return taskStatuses
    .map((status) => ({ key: status, label: formatStatusLabel(status), color: statusColor(status), tasks: tasks.filter((t) => t.status === status) }))
    .filter((group) => group.tasks.length > 0);
}

/** One group per project in the order its first task is met; tasks without an existing project share "Unassigned". */
export function groupByProject(tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[]): TaskGroup[] {
  const byId = new Map(projects.map((p) => [p.id, p]));
  const groups = new Map<string, TaskGroup>();
  for (const task of tasks) {
    const project = task.projectId !== undefined ? byId.get(task.projectId) : undefined;
    const key = project ? String(project.id) : "unassigned";
    let group = groups.get(key);
    if (!group) {
      group = project
        ? { key, label: project.name, color: shownProjectColor(project.color), tasks: [] }
        : { key, label: unassignedProject.name, color: unassignedProject.color, tasks: [] };
      groups.set(key, group);
    }
    group.tasks.push(task);
  }
  return [...groups.values()];
}

/** The three headline tiles; zeros while the statistics load. */
export function headlineStats(stats: Stats | undefined): { label: string; value: string }[] {
  const throughput = stats ? wholePercent(stats.tasksCompleted, stats.totalTasks) : 0;
  return [
    { label: "Throughput", value: `${throughput}%` },
    { label: "Active_Nodes", value: String(stats?.tasksInProgress ?? 0) },
    { label: "Uptime", value: `${((stats?.totalFocusedTime ?? 0) / 3_600_000).toFixed(1)}h` },
  ];
}
