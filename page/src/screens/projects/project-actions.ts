// What the project screens do, each in its order: local write, write-through, then feedback.
import { wholePercent } from "../../engine/percent";
import { playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { logActivity } from "../../store/activity";
import { addNotification } from "../../store/notifications";
import { addProject, removeProject, setTaskProject, updateProjectRecord } from "../../engine/project-writes";
import { taskStatuses, type Id, type Project, type ProjectType, type Stored, type Task, type TaskStatus } from "../../store/types";
import { quietly } from "../tasks/task-actions";

/** The accent colours offered by the colour picker, in display order; the first is the default. */
export const projectColorPresets = [
  { name: "Primary", value: "#de8eff" },
  { name: "Secondary", value: "#00fbfb" },
  { name: "Tertiary", value: "#69fd5d" },
  { name: "Error", value: "#ff6e84" },
  { name: "Magenta", value: "#ff00ff" },
  { name: "Yellow", value: "#ffeb3b" },
] as const;
export const defaultPresetColor: string = projectColorPresets[0].value;

export const isPresetColor = (color: string) => projectColorPresets.some((preset) => preset.value === color);

export const projectTypeChoices: readonly { value: ProjectType; label: string }[] = [
  { value: "active_project", label: "Active Project" },
  { value: "project_idea", label: "Project Idea" },
];

export interface ProjectForm {
  name: string;
  description: string;
  color: string;
  type: ProjectType;
}

/** The stored form of an edit: trimmed texts, and no description when only blanks were typed. */
function stored(form: ProjectForm) {
  const description = form.description.trim();
  return { name: form.name.trim(), color: form.color, type: form.type, ...(description ? { description } : {}) };
}

/** Stores a new project; false (with nothing stored or shown) when the name is blank. */
export async function createProject(form: ProjectForm): Promise<boolean> {
  const project: Project = { ...stored(form), createdAt: new Date() };
  if (!project.name) return false;
  await addProject(project);
  playSuccessChime();
  toast.success(`Project "${project.name}" deployed`);
  quietly(addNotification("Project Created", `New project: ${project.name}`, "success"));
  quietly(logActivity("project_created", `Created project: ${project.name}`, { entityType: "project" }));
  return true;
}

/** Saves the edit; false when the name is blank or the project is gone. */
export async function updateProject(id: Id, form: ProjectForm): Promise<boolean> {
  const edit = stored(form);
  if (!edit.name || !(await updateProjectRecord(id, edit))) return false;
  quietly(logActivity("project_updated", `Updated project: ${edit.name}`, { entityType: "project", entityId: id }));
  return true;
}

/** Deletes the project; its tasks stay, without it. */
export async function deleteProject(project: Stored<Project>): Promise<void> {
  quietly(logActivity("project_deleted", `Deleted project: ${project.name}`, { entityType: "project" }));
  await removeProject(project.id, { unlinkTasks: true });
}

export async function linkTaskToProject(projectId: Id, taskId: Id): Promise<void> {
  if (!(await setTaskProject(taskId, projectId))) return;
  toast.success("Task linked to project");
  quietly(logActivity("task_linked", "Task linked to project", { entityType: "task", entityId: taskId }));
}

export async function unlinkTaskFromProject(taskId: Id): Promise<void> {
  if (!(await setTaskProject(taskId, undefined))) return;
  toast.info("Task unlinked from project");
  quietly(logActivity("task_unlinked", "Task unlinked from project", { entityType: "task", entityId: taskId }));
}

/** The status breakdown's labels, in display order. */
export const projectStatusLabels: Readonly<Record<TaskStatus, string>> = {
  not_started: "Not_Started",
  in_progress: "In_Progress",
  paused: "Paused",
  blocked: "Blocked",
  partial_done: "Partial_Done",
  done: "Done",
};

export interface BreakdownRow {
  status: TaskStatus;
  label: string;
  count: number;
  /** Share of all the project's tasks, in whole percent (halves upward). */
  percent: number;
}

/** One row per status that has tasks, in table order; tasks of unknown status count in the total only. */
export function statusBreakdown(tasks: readonly Pick<Task, "status">[]): BreakdownRow[] {
  return taskStatuses
    .map((status) => {
      const count = tasks.filter((t) => t.status === status).length;
      return { status, label: projectStatusLabels[status], count, percent: wholePercent(count, tasks.length) };
    })
    .filter((row) => row.count > 0);
}

/** Tasks that could join the project: any other project's or none, whose title holds the search text. */
export function linkCandidates<T extends Pick<Task, "title" | "projectId">>(tasks: readonly T[], projectId: Id, search: string): T[] {
  const needle = search.toLowerCase();
  return tasks.filter((t) => t.projectId !== projectId && t.title.toLowerCase().includes(needle));
}

/** A count as the tabs' badges show it: at least two digits. */
export const badgeCount = (count: number) => String(count).padStart(2, "0");

/** "1 task", "0 tasks", "2 tasks". */
export const taskCountText = (count: number) => `${count} task${count === 1 ? "" : "s"}`;
