// Merging an import plan into the data: what is new is decided against the stored records (the
// same way for the preview and for the write), and written in one transaction with the changes
// for the companion and an activity entry. A record already imported from the same file is left
// as it is; nothing stored is replaced.
import { sendProjectCreation, sendSessionCreation, sendTaskCreation } from "../server-link/write-through";
import { withOutbox } from "../server-link/outbox";
import { db } from "../store/db";
import type { Id, ImportSource, Project, Session, Stored, Task } from "../store/types";
import { formatNames, type ImportPlan, type PlannedSession, type PlannedTask } from "./plan";

/** The colour picker's first colour, for the projects an import makes. */
const newProjectColor = "#de8eff";

export interface ImportOptions {
  /** Calendar events become time entries. */
  events: boolean;
}

/** What an import would make, after what was imported before and what is stored already. */
export interface ImportOutcome {
  tasks: PlannedTask[];
  projects: string[];
  sessions: PlannedSession[];
  dependencies: number;
  /** Records of the file imported before, and still here. */
  alreadyImported: number;
}

const sourceKey = (plan: ImportPlan, sourceId: string) => `${plan.format}:${sourceId}`;

/** A task of its own for each title the sessions name that neither the file nor the data has. */
function taskForSession(session: PlannedSession): PlannedTask {
  return { sourceId: "", title: session.taskTitle, status: "not_started", priority: "medium", ...(session.project ? { project: session.project } : {}), ...(session.tags ? { tags: session.tags } : {}) };
}

interface Resolved extends ImportOutcome {
  /** Source id → the stored task it became on an earlier import. */
  importedTasks: Map<string, Id>;
  existingTitles: Map<string, Id>;
  existingProjects: Map<string, Id>;
}

/** Reads what the plan meets in the data; inside the write's transaction, or alone for the preview. */
async function resolve(plan: ImportPlan, options: ImportOptions): Promise<Resolved> {
  const sessions = plan.sessions.filter((session) => options.events || !session.fromEvent);
  const keys = [...plan.tasks.map((t) => sourceKey(plan, t.sourceId)), ...sessions.map((s) => sourceKey(plan, s.sourceId))];
  const sources = (await db.importSources.bulkGet(keys)).filter((source): source is ImportSource => source !== undefined);
  const stillThere = async (table: "tasks" | "sessions") => {
    const ids = sources.filter((s) => s.table === table).map((s) => s.recordId);
    const found = await db.table(table).bulkGet(ids);
    return new Set(ids.filter((_, i) => found[i] !== undefined));
  };
  const [taskIds, sessionIds] = [await stillThere("tasks"), await stillThere("sessions")];
  const done = new Map(sources.filter((s) => (s.table === "tasks" ? taskIds : sessionIds).has(s.recordId)).map((s) => [s.key, s.recordId]));

  const importedTasks = new Map<string, Id>();
  const tasks: PlannedTask[] = [];
  for (const task of plan.tasks) {
    const id = done.get(sourceKey(plan, task.sourceId));
    if (id === undefined) tasks.push(task);
    else importedTasks.set(task.sourceId, id);
  }
  const newSessions = sessions.filter((session) => !done.has(sourceKey(plan, session.sourceId)));

  const existingTitles = new Map<string, Id>();
  await db.tasks.each((task) => void (existingTitles.has(task.title) || existingTitles.set(task.title, task.id!)));
  const plannedTitles = new Set(plan.tasks.map((task) => task.title));
  for (const session of newSessions) {
    if (!plannedTitles.has(session.taskTitle) && !existingTitles.has(session.taskTitle)) {
      plannedTitles.add(session.taskTitle);
      tasks.push(taskForSession(session));
    }
  }

  const existingProjects = new Map<string, Id>();
  await db.projects.each((project) => void (existingProjects.has(project.name) || existingProjects.set(project.name, project.id!)));
  const projects = [...new Set(tasks.flatMap((task) => (task.project && !existingProjects.has(task.project) ? [task.project] : [])))];

  const newSources = new Set(tasks.map((task) => task.sourceId));
  const dependencies = plan.dependencies.filter((d) => newSources.has(d.task)).length;
  return { tasks, projects, sessions: newSessions, dependencies, alreadyImported: done.size, importedTasks, existingTitles, existingProjects };
}

export async function previewImport(plan: ImportPlan, options: ImportOptions): Promise<ImportOutcome> {
  const { tasks, projects, sessions, dependencies, alreadyImported } = await db.transaction("r", [db.importSources, db.tasks, db.sessions, db.projects], () => resolve(plan, options));
  return { tasks, projects, sessions, dependencies, alreadyImported };
}

const plural = (count: number, one: string, many = `${one}s`) => `${count} ${count === 1 ? one : many}`;

/** "12 tasks, 3 projects, 240 sessions, 9 dependencies". */
export function outcomeSummary(outcome: Pick<ImportOutcome, "tasks" | "projects" | "sessions" | "dependencies">): string {
  return [plural(outcome.tasks.length, "task"), plural(outcome.projects.length, "project"), plural(outcome.sessions.length, "session"), plural(outcome.dependencies, "dependency", "dependencies")].join(", ");
}

/** Writes what is new, all of it or nothing; answers what was made. */
export function writeImport(plan: ImportPlan, options: ImportOptions, fileName: string): Promise<ImportOutcome> {
  return withOutbox([db.tasks, db.projects, db.sessions, db.importSources, db.activityLogs], async () => {
    const resolved = await resolve(plan, options);
    const now = new Date();

    const projectIds = new Map(resolved.existingProjects);
    for (const name of resolved.projects) {
      const project: Project = { name, color: newProjectColor, type: "active_project", createdAt: now };
      const id = (await db.projects.add(project)) as Id;
      projectIds.set(name, id);
      await sendProjectCreation({ ...project, id });
    }

    // Ids first, so dependencies can name tasks added after the one that waits for them.
    const bySource = new Map(resolved.importedTasks);
    const byTitle = new Map(resolved.existingTitles);
    const made: Stored<Task>[] = [];
    for (const planned of resolved.tasks) {
      const task: Task = {
        title: planned.title,
        ...(planned.description ? { description: planned.description } : {}),
        status: planned.status,
        priority: planned.priority,
        ...(planned.project ? { projectId: projectIds.get(planned.project) } : {}),
        dependencies: [],
        ...(planned.tags?.length ? { tags: [...new Set(planned.tags)] } : {}),
        ...(planned.dueDate ? { dueDate: planned.dueDate } : {}),
        ...(planned.repeat ? { repeat: planned.repeat } : {}),
        createdAt: planned.createdAt ?? now,
        updatedAt: planned.updatedAt ?? planned.createdAt ?? now,
      };
      const id = (await db.tasks.add(task)) as Id;
      made.push({ ...task, id });
      if (planned.sourceId) {
        bySource.set(planned.sourceId, id);
        await db.importSources.put({ key: sourceKey(plan, planned.sourceId), table: "tasks", recordId: id });
      }
      // A session names the first task of its title: the file's own before one stored earlier.
      if (!byTitle.has(planned.title) || planned.sourceId) byTitle.set(planned.title, id);
    }
    const waitsFor = new Map<string, string[]>();
    for (const d of plan.dependencies) waitsFor.set(d.task, [...(waitsFor.get(d.task) ?? []), d.dependsOn]);
    let dependencies = 0;
    for (const [i, task] of made.entries()) {
      const source = resolved.tasks[i]!.sourceId;
      const on = (source ? (waitsFor.get(source) ?? []) : []).map((s) => bySource.get(s)).filter((id): id is Id => id !== undefined && id !== task.id);
      task.dependencies = [...new Set(on)];
      dependencies += task.dependencies.length;
      if (task.dependencies.length) await db.tasks.update(task.id, { dependencies: task.dependencies });
      await sendTaskCreation(task);
    }

    for (const planned of resolved.sessions) {
      const session: Session = { taskId: byTitle.get(planned.taskTitle)!, start: planned.start, end: planned.end };
      const id = (await db.sessions.add(session)) as Id;
      await db.importSources.put({ key: sourceKey(plan, planned.sourceId), table: "sessions", recordId: id });
      await sendSessionCreation({ ...session, id });
    }

    const outcome: ImportOutcome = { tasks: resolved.tasks, projects: resolved.projects, sessions: resolved.sessions, dependencies, alreadyImported: resolved.alreadyImported };
    const format = formatNames[plan.format];
    await db.activityLogs.add({
      action: "data_imported_from",
      title: `Imported ${fileName} (${format})`,
      detail: `${outcomeSummary(outcome)}${outcome.alreadyImported ? `; ${plural(outcome.alreadyImported, "record")} already imported` : ""}`,
      entityType: "system",
      createdAt: now,
    });
    return outcome;
  });
}
