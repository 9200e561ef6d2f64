// The dependency graph's nodes and edges, built from the tasks, the projects and the filter. The
// order of both lists matters: the layout reads them in this order.
import { shownProjectColor } from "../../store/project-color";
import { effectiveStatus, effectiveStatusColor, statusColor, statusProgress, type EffectiveStatus } from "../../engine/status";
import type { Id, Project, Stored, Task } from "../../store/types";

export const unassignedKey = "unassigned";
export const unassignedColor = "#484847";

export interface FilterGroup {
  key: string;
  label: string;
  color: string;
  count: number;
}

/** null shows everything; otherwise the keys of the groups shown. */
export type GraphFilter = ReadonlySet<string> | null;

export interface TaskNodeData extends Record<string, unknown> {
  task: Stored<Task>;
  allTasks: readonly Stored<Task>[];
  projectColor?: string;
  /** The status as the node shows it, worked out once for all nodes. */
  effective: EffectiveStatus;
  color: string;
  progress: number;
}

export interface ProjectNodeData extends Record<string, unknown> {
  name: string;
  color: string;
  taskCount: number;
  unassigned: boolean;
}

export type GraphNode =
  | { id: string; type: "taskNode"; position: { x: number; y: number }; data: TaskNodeData }
  | { id: string; type: "projectNode"; position: { x: number; y: number }; data: ProjectNodeData };

export interface GraphEdge {
  id: string;
  source: string;
  target: string;
  animated: boolean;
  style: { stroke: string; strokeWidth: number; strokeDasharray?: string };
  markerEnd: { type: "arrowclosed"; color: string };
}

export interface Graph {
  /** The filter the graph was built for. */
  filter: GraphFilter;
  nodes: GraphNode[];
  edges: GraphEdge[];
  /** The number of dependency edges: "System Load". */
  dependencyEdges: number;
}

/** One chip per project with tasks, in project order, then "Unassigned" when a task has no project. */
export function filterGroups(tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[]): FilterGroup[] {
  const counts = new Map<Id, number>();
  let unassigned = 0;
  for (const task of tasks) {
    if (task.projectId === undefined) unassigned++;
    else counts.set(task.projectId, (counts.get(task.projectId) ?? 0) + 1);
  }
  const groups: FilterGroup[] = projects
    .filter((p) => counts.has(p.id))
    .map((p) => ({ key: String(p.id), label: p.name, color: shownProjectColor(p.color), count: counts.get(p.id)! }));
  if (unassigned > 0) groups.push({ key: unassignedKey, label: "Unassigned", color: unassignedColor, count: unassigned });
  return groups;
}

/** A chip's click: the first narrows to its group; the last one added, or the last removed, shows all. */
export function toggleFilter(filter: GraphFilter, key: string, groupCount: number): GraphFilter {
  if (filter === null) return new Set([key]);
  const next = new Set(filter);
  if (next.has(key)) {
    next.delete(key);
    return next.size === 0 ? null : next;
  }
  next.add(key);
  return next.size === groupCount ? null : next;
}

/** Whether a group's chip looks active. */
export const chipActive = (filter: GraphFilter, key: string) => filter === null || filter.has(key);

/** The canvas's identity: a new one (fitted anew) for each filter. */
export const filterIdentity = (filter: GraphFilter) => (filter === null ? "all" : [...filter].sort().join(","));

const isShown = (task: Task, filter: GraphFilter) =>
  filter === null || filter.has(task.projectId === undefined ? unassignedKey : String(task.projectId));

function projectEdge(from: string, taskId: Id, color: string): GraphEdge {
  return {
    id: `${from}-t-${taskId}`,
    source: from,
    target: String(taskId),
    animated: false,
    style: { stroke: color, strokeWidth: 1.5, strokeDasharray: "6 3" },
    markerEnd: { type: "arrowclosed", color },
  };
}

export function buildGraph(tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[], filter: GraphFilter): Graph {
  const taskMap = new Map(tasks.map((t) => [t.id, t]));
  const projectMap = new Map(projects.map((p) => [p.id, p]));
  const shown = tasks.filter((t) => isShown(t, filter));
  const shownIds = new Set(shown.map((t) => t.id));

  // Groups of shown tasks by project, in order of first appearance.
  const groups = new Map<Id, Stored<Task>[]>();
  const unassigned: Stored<Task>[] = [];
  for (const task of shown) {
    if (task.projectId === undefined) unassigned.push(task);
    else if (groups.has(task.projectId)) groups.get(task.projectId)!.push(task);
    else groups.set(task.projectId, [task]);
  }

  const nodes: GraphNode[] = [];
  for (const project of projects) {
    const group = groups.get(project.id);
    if (!group) continue;
    const data = { name: project.name, color: shownProjectColor(project.color), taskCount: group.length, unassigned: false };
    nodes.push({ id: `proj-${project.id}`, type: "projectNode", position: { x: 0, y: 0 }, data });
  }
  if (unassigned.length > 0) {
    const data = { name: "Unassigned", color: unassignedColor, taskCount: unassigned.length, unassigned: true };
    nodes.push({ id: `proj-${unassignedKey}`, type: "projectNode", position: { x: 0, y: 0 }, data });
  }
  for (const task of shown) {
    const project = task.projectId === undefined ? undefined : projectMap.get(task.projectId);
    const projectColor = task.projectId === undefined ? unassignedColor : project && shownProjectColor(project.color);
    const effective = effectiveStatus(task, taskMap);
    const data: TaskNodeData = {
      task,
      allTasks: tasks,
      ...(projectColor !== undefined ? { projectColor } : {}),
      effective,
      color: effectiveStatusColor(effective),
      progress: statusProgress[task.status] ?? 0,
    };
    nodes.push({ id: String(task.id), type: "taskNode", position: { x: 0, y: 0 }, data });
  }

  const edges: GraphEdge[] = [];
  // A task is an entry of its group when none of its dependencies lies in the same group.
  const entries = (group: readonly Stored<Task>[]) => {
    const ids = new Set(group.map((t) => t.id));
    return group.filter((t) => !t.dependencies.some((d) => ids.has(d)));
  };
  for (const [projectId, group] of groups) {
    const project = projectMap.get(projectId);
    if (!project) continue;
    for (const task of entries(group)) edges.push(projectEdge(`proj-${projectId}`, task.id, shownProjectColor(project.color)));
  }
  for (const task of entries(unassigned)) edges.push(projectEdge(`proj-${unassignedKey}`, task.id, unassignedColor));
  let dependencyEdges = 0;
  for (const task of shown) {
    for (const dependencyId of task.dependencies) {
      const dependency = taskMap.get(dependencyId);
      if (!dependency || !shownIds.has(dependencyId)) continue;
      const color = statusColor(dependency.status);
      edges.push({
        id: `e${dependencyId}-${task.id}`,
        source: String(dependencyId),
        target: String(task.id),
        animated: dependency.status === "in_progress",
        style: { stroke: color, strokeWidth: 2 },
        markerEnd: { type: "arrowclosed", color },
      });
      dependencyEdges++;
    }
  }
  return { filter, nodes, edges, dependencyEdges };
}
