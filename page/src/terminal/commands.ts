// The command language: one typed line in, coloured lines out, through the console's operations.
import { formatClock, totalDuration } from "../time/format";
import { isProjectColor } from "../store/project-color";
import { repeatInWords } from "../engine/repeat";
import { formatStatusLabel } from "../engine/status";
import { playClick, playComplete, playError, playSuccessChime, playTimerPause, playTimerStart } from "../frame/sound/cues";
import { toast, undoToast } from "../frame/toast";
import { undoTaskDeletion } from "../frame/undo-task-deletion";
import { logActivity } from "../store/activity";
import { db } from "../store/db";
import { addNotification } from "../store/notifications";
import type { Id, Project, Stored, Task, TaskPriority, TaskStatus, ProjectType } from "../store/types";
import { ansiStyles, pad, paint, rule, type AnsiStyle } from "./ansi";
import { helpLines } from "./help";
import { readId, readLine, resolveProject } from "./parse";
import { terminalPriorities, terminalProjectColor, terminalProjectTypes, terminalStatuses, type TerminalCommand } from "./vocabulary";
import { addProject, removeProject, setTaskProject } from "../engine/project-writes";
import { addTask, pauseTimer, recorded, removeTask, setTaskStatus, startTimer } from "./writes";

/** What a command may do to the console and the page. */
export interface TerminalIO {
  writeLine(text: string): void;
  clear(): void;
  close(): void;
  navigate(path: string): void;
}

/** The live lists as they stood before the command ran, in id order. */
export interface TerminalData {
  tasks: readonly Stored<Task>[];
  projects: readonly Stored<Project>[];
}

interface Command {
  args: string[];
  quoted: string;
  flags: Map<string, string>;
  io: TerminalIO;
  data: TerminalData;
}

/**
 * Text that came from a record, made safe to print on one line: line breaks and tabs become spaces,
 * and any other control character (a tool may send anything) is replaced, as the console would take
 * it for a command of its own.
 */
const controlCharacter = /[\x00-\x1f\x7f-\x9f]/;
const plain = (text: string) => (controlCharacter.test(text) ? text.replace(/[\t\n\r]/g, " ").replace(/[\x00-\x1f\x7f-\x9f]/g, "\ufffd") : text);

const red = (text: string) => paint(text, "red");
const green = (text: string) => paint(text, "green");
const spaced = (value: string) => value.replaceAll("_", " ");

const notFound = (kind: "Task" | "Project", id: Id) => red(`${kind} #${id} not found`);
const projectNotFound = (reference: string) => red(`Project "${plain(reference)}" not found`);
const invalidValue = (name: string, values: readonly string[]) => red(`Invalid ${name}. Options: ${values.join(", ")}`);

/** A gray label and its value, which begins 12 characters after the label. */
const field = (label: string, value: string) => `  ${paint(label, "gray")}${" ".repeat(12 - label.length)}${value}`;
const shortened = (text: string) => plain(text.length > 80 ? `${text.slice(0, 80)}...` : text);
const heading = (kind: "Task" | "Project", id: Id, name: string) => `  ${paint(`${kind} #${id}`, "cyan", "bold")} ${paint(plain(name), "bold")}`;
const editHint = (path: string) => `  ${paint("click to edit ▸", "dim")} ${paint(`nav ${path}`, "cyan", "bold")}`;

const statusStyles: Partial<Record<TaskStatus, AnsiStyle>> = { done: "green", in_progress: "cyan", blocked: "red" };

const isOneOf = <T extends string>(values: readonly T[], value: string): value is T => (values as readonly string[]).includes(value);

function listTasks({ flags, io, data }: Command) {
  if (data.tasks.length === 0) return io.writeLine(paint("No tasks found", "gray"));
  let tasks = data.tasks;
  const status = flags.get("status");
  if (status !== undefined) tasks = tasks.filter((task) => task.status === status);
  const reference = flags.get("project");
  if (reference !== undefined) {
    const project = resolveProject(reference, data.projects);
    if (!project) return io.writeLine(projectNotFound(reference));
    tasks = tasks.filter((task) => task.projectId === project.id);
  }
  if (tasks.length === 0) return io.writeLine(paint("No matching tasks", "gray"));
  io.writeLine("");
  io.writeLine(`  ${ansiStyles.bold}${ansiStyles.white}${pad("ID", 6)} ${pad("Status", 14)} ${pad("Priority", 10)} Title${ansiStyles.reset}`);
  io.writeLine(rule(60));
  // A listing may have tens of thousands of rows and only a few statuses and priorities: their cells are made once.
  const statusCells = new Map<string, string>();
  const priorityCells = new Map<string, string>();
  for (const task of tasks) {
    let status = statusCells.get(task.status);
    if (status === undefined) statusCells.set(task.status, (status = paint(pad(formatStatusLabel(task.status), 14), statusStyles[task.status] ?? "gray")));
    let priority = priorityCells.get(task.priority);
    if (priority === undefined) priorityCells.set(task.priority, (priority = paint(pad(task.priority, 10), "magenta")));
    io.writeLine(`  ${ansiStyles.cyan}#${pad(task.id, 5)}${ansiStyles.reset} ${status} ${priority} ${plain(task.title)}`);
  }
  io.writeLine(paint(`  ${tasks.length} task(s)`, "gray"));
}

function listProjects({ io, data }: Command) {
  if (data.projects.length === 0) return io.writeLine(paint("No projects found", "gray"));
  io.writeLine("");
  io.writeLine(`  ${ansiStyles.bold}${ansiStyles.white}${pad("ID", 6)} ${pad("Type", 18)} Name${ansiStyles.reset}`);
  io.writeLine(rule(50));
  for (const project of data.projects) {
    const type = paint(pad(plain(project.type), 18), project.type === "active_project" ? "cyan" : "magenta");
    io.writeLine(`  ${paint(`#${pad(project.id, 5)}`, "cyan")} ${type} ${plain(project.name)}`);
  }
}

async function showTask({ args, io }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: task <id>"));
  const task = (await db.tasks.get(id)) as Stored<Task> | undefined;
  if (!task) return io.writeLine(notFound("Task", id));
  const sessions = await db.sessions.where("taskId").equals(id).toArray();
  const project = task.projectId !== undefined ? await db.projects.get(task.projectId) : undefined;
  const live = sessions.some((session) => session.end === undefined);
  const status = paint(formatStatusLabel(task.status), statusStyles[task.status] ?? "yellow") + (live ? ` ${paint("● LIVE", "green")}` : "");
  const lines = [
    "",
    heading("Task", id, task.title),
    rule(50),
    field("Status:", status),
    field("Priority:", paint(plain(task.priority), "magenta")),
    field("Project:", project ? plain(project.name) : paint("Unassigned", "gray")),
    field("Time:", paint(formatClock(totalDuration(sessions)), "cyan")),
    field("Sessions:", String(sessions.length)),
  ];
  if (task.description) lines.push(field("Desc:", shortened(task.description)));
  if (task.tags?.length) lines.push(field("Tags:", plain(task.tags.join(", "))));
  if (task.repeat) lines.push(field("Repeats:", plain(repeatInWords(task.repeat))));
  if (task.dependencies?.length) lines.push(field("Deps:", task.dependencies.map((dependency) => `#${dependency}`).join(", ")));
  lines.push("", editHint(`/tasks/${id}`));
  lines.forEach((line) => io.writeLine(line));
}

async function showProject({ args, io, data }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: project <id>"));
  const project = (await db.projects.get(id)) as Stored<Project> | undefined;
  if (!project) return io.writeLine(notFound("Project", id));
  const tasks = data.tasks.filter((task) => task.projectId === id);
  const count = (status: TaskStatus) => tasks.filter((task) => task.status === status).length;
  const type = paint(plain(project.type.replace("_", " ")), project.type === "active_project" ? "cyan" : "magenta");
  const lines = ["", heading("Project", id, project.name), rule(50), field("Type:", type), field("Color:", project.color ? plain(project.color) : "none")];
  if (project.description) lines.push(field("Desc:", shortened(project.description)));
  lines.push(field("Tasks:", `${tasks.length} total, ${green(`${count("done")} done`)}, ${paint(`${count("in_progress")} active`, "cyan")}`));
  lines.push("", editHint(`/projects/${id}`));
  lines.forEach((line) => io.writeLine(line));
}

async function create(command: Command) {
  const { args, quoted, flags, io, data } = command;
  const kind = args[0]?.toLowerCase();
  // A title of spaces alone would make a task no screen can name.
  const name = quoted.trim() === "" ? "" : quoted;
  const description = flags.get("desc");
  const now = new Date();
  if (kind === "task") {
    if (!name) return io.writeLine(red('Usage: create task "title" [--project id] [--priority level]'));
    const reference = flags.get("project");
    const project = reference !== undefined ? resolveProject(reference, data.projects) : undefined;
    if (reference !== undefined && !project) return io.writeLine(projectNotFound(reference));
    const status = flags.get("status") ?? "not_started";
    if (!isOneOf<TaskStatus>(terminalStatuses, status)) return io.writeLine(invalidValue("status", terminalStatuses));
    const priority = flags.get("priority") ?? "medium";
    if (!isOneOf<TaskPriority>(terminalPriorities, priority)) return io.writeLine(invalidValue("priority", terminalPriorities));
    const task: Task = {
      title: name,
      status,
      priority,
      ...(project ? { projectId: project.id } : {}),
      dependencies: [],
      ...(description !== undefined ? { description } : {}),
      createdAt: now,
      updatedAt: now,
    };
    const id = await recorded(
      () => addTask(task),
      (id) => Promise.all([addNotification("Task Created", name, "success"), logActivity("task_created", `Created: ${name}`, { entityType: "task", entityId: id })]),
    );
    playSuccessChime();
    toast.success(`Task created: ${name}`);
    return io.writeLine(green(`✓ Task #${id} created: ${plain(name)}`));
  }
  if (kind === "project") {
    if (!name) return io.writeLine(red('Usage: create project "name" [--color #hex] [--type active_project|project_idea]'));
    const color = flags.get("color") ?? terminalProjectColor;
    if (!isProjectColor(color)) return io.writeLine(red(`Invalid color "${plain(color)}". Use # and six hexadecimal digits, as in ${terminalProjectColor}`));
    const type = flags.get("type") ?? "active_project";
    if (!isOneOf<ProjectType>(terminalProjectTypes, type)) return io.writeLine(invalidValue("type", terminalProjectTypes));
    const id = await recorded(
      () => addProject({ name, color, type, ...(description !== undefined ? { description } : {}), createdAt: now }),
      (id) => Promise.all([addNotification("Project Created", name, "success"), logActivity("project_created", `Created: ${name}`, { entityType: "project", entityId: id })]),
    );
    playSuccessChime();
    toast.success(`Project created: ${name}`);
    return io.writeLine(green(`✓ Project #${id} created: ${plain(name)}`));
  }
  io.writeLine(red('Usage: create task|project "name" [flags]'));
}

async function start({ args, io }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: start <task_id>"));
  const outcome = await recorded(
    () => startTimer(id),
    (outcome) => ("task" in outcome ? logActivity("timer_started", `Started: ${outcome.task.title}`, { entityType: "task", entityId: id }) : undefined),
  );
  if ("refused" in outcome) {
    if (outcome.refused === "missing") return io.writeLine(notFound("Task", id));
    if (outcome.refused === "running") return io.writeLine(paint(`Task #${id} already has an active session`, "yellow"));
    playError();
    return io.writeLine(
      `${ansiStyles.red}Task #${id} is marked as done. Use ${ansiStyles.bold}status ${id} in_progress${ansiStyles.reset}${red(" to reopen it first.")}`,
    );
  }
  const { title } = outcome.task;
  playTimerStart();
  toast.success(`Timer started: ${title}`);
  io.writeLine(green(`▶ Timer started for #${id}: ${plain(title)}`));
}

async function pause({ args, io }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: pause <task_id>"));
  const outcome = await recorded(
    () => pauseTimer(id),
    (outcome) => ("task" in outcome ? logActivity("timer_paused", `Paused: ${outcome.task.title}`, { entityType: "task", entityId: id }) : undefined),
  );
  if ("refused" in outcome) {
    return io.writeLine(outcome.refused === "missing" ? notFound("Task", id) : paint(`Task #${id} has no active session`, "yellow"));
  }
  const { title } = outcome.task;
  playTimerPause();
  toast.info(`Timer paused: ${title}`);
  io.writeLine(paint(`⏸ Timer paused for #${id}: ${plain(title)}`, "magenta"));
}

async function stop({ args, flags, io }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: stop <task_id> [--done|--partial]"));
  const final = flags.has("partial") ? "partial_done" : "done";
  const task = await recorded(
    () => setTaskStatus(id, final),
    (task) => task && logActivity(final === "done" ? "task_completed" : "task_partial_done", task.title, { entityType: "task", entityId: id }),
  );
  if (!task) return io.writeLine(notFound("Task", id));
  playComplete();
  toast.success(`Task ${final === "done" ? "completed" : "partial done"}: ${task.title}`);
  io.writeLine(green(`■ Task #${id} → ${final.replace("_", " ")}: ${plain(task.title)}`));
}

async function status({ args, io }: Command) {
  const id = readId(args[0]);
  const next = args[1];
  if (id === undefined || next === undefined) return io.writeLine(red("Usage: status <task_id> <new_status>"));
  if (!isOneOf<TaskStatus>(terminalStatuses, next)) return io.writeLine(invalidValue("status", terminalStatuses));
  const task = await recorded(
    () => setTaskStatus(id, next),
    (task) => task && logActivity("task_status_changed", `${task.title} → ${spaced(next)}`, { entityType: "task", entityId: id }),
  );
  if (!task) return io.writeLine(notFound("Task", id));
  playClick();
  toast.plain(`Task #${id} → ${spaced(next)}`);
  io.writeLine(green(`✓ Task #${id} → ${next}`));
}

async function remove({ args, io }: Command) {
  const kind = args[0]?.toLowerCase();
  const id = readId(args[1]);
  const usage = red("Usage: delete task|project <id>");
  if (id === undefined) return io.writeLine(usage);
  if (kind === "task") {
    const deleted = await recorded(
      () => removeTask(id),
      (deleted) => deleted && logActivity("task_deleted", `Deleted: ${deleted.task.title}`, { entityType: "task" }),
    );
    if (!deleted) return io.writeLine(notFound("Task", id));
    playClick();
    undoToast(`Deleted: ${deleted.task.title}`, () => undoTaskDeletion(deleted));
    return io.writeLine(red(`✗ Task #${id} deleted: ${plain(deleted.task.title)}`));
  }
  if (kind === "project") {
    const project = await recorded(
      () => removeProject(id),
      (project) => project && logActivity("project_deleted", `Deleted: ${project.name}`, { entityType: "project" }),
    );
    if (!project) return io.writeLine(notFound("Project", id));
    playClick();
    return io.writeLine(red(`✗ Project #${id} deleted: ${plain(project.name)}`));
  }
  io.writeLine(usage);
}

async function link({ args, flags, io, data }: Command) {
  const id = readId(args[0]);
  const reference = flags.get("project");
  if (id === undefined || reference === undefined) return io.writeLine(red("Usage: link <task_id> --project <id>"));
  if (!(await db.tasks.get(id))) return io.writeLine(notFound("Task", id));
  const project = resolveProject(reference, data.projects);
  if (!project) return io.writeLine(projectNotFound(reference));
  const linked = await recorded(
    () => setTaskProject(id, project.id),
    (task) => task && logActivity("task_linked", `Linked #${id} to ${project.name}`, { entityType: "task", entityId: id }),
  );
  if (!linked) return io.writeLine(notFound("Task", id));
  io.writeLine(green(`✓ Task #${id} linked to ${plain(project.name)}`));
}

async function unlink({ args, io }: Command) {
  const id = readId(args[0]);
  if (id === undefined) return io.writeLine(red("Usage: unlink <task_id>"));
  const unlinked = await recorded(
    () => setTaskProject(id, undefined),
    (task) => task && logActivity("task_unlinked", `Unlinked #${id}`, { entityType: "task", entityId: id }),
  );
  if (!unlinked) return io.writeLine(notFound("Task", id));
  io.writeLine(green(`✓ Task #${id} unlinked`));
}

function navigateTo({ args, io }: Command) {
  const target = args[0] ?? "/dashboard";
  io.navigate(target.startsWith("/") ? target : `/${target}`);
  io.writeLine(green(`Navigating to ${plain(target)}`));
  io.close();
}

const commands: Record<TerminalCommand, (command: Command) => void | Promise<void>> = {
  tasks: listTasks,
  projects: listProjects,
  task: showTask,
  project: showProject,
  create,
  start,
  pause,
  stop,
  status,
  delete: remove,
  link,
  unlink,
  clear: ({ io }) => io.clear(),
  help: ({ io }) => helpLines().forEach((line) => io.writeLine(line)),
  nav: navigateTo,
};

/** Runs one typed line. Every failure is reported as a red "Error: " line; nothing is thrown. */
export async function runTerminalCommand(line: string, io: TerminalIO, data: TerminalData): Promise<void> {
  const { command, args, quoted, flags } = readLine(line.trim());
  if (command === "" && quoted === "") return;
  try {
    if (!Object.hasOwn(commands, command)) {
      playError();
      io.writeLine(`${ansiStyles.red}Unknown command: "${plain(command)}". Type ${ansiStyles.bold}help${ansiStyles.reset}${red(" for commands.")}`);
      return;
    }
    await commands[command as TerminalCommand]({ args, quoted, flags, io, data });
  } catch (error) {
    playError();
    io.writeLine(red(`Error: ${plain(error instanceof Error ? error.message : String(error))}`));
  }
}
