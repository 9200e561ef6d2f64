// Edits of the task detail screen: each stores its change (with updatedAt), waits for it, sends
// the changed field alone to the companion server, then gives the feedback its edit calls for.
import { minutesToMs } from "../../time/format";
import { changeTaskStatus, spacedStatus } from "../../engine/status";
import { pauseTask, startTask, stopTask } from "../../engine/time-tracking";
import { wouldCreateCycle } from "../../engine/dependencies";
import { repeatInWords } from "../../engine/repeat";
import { playClick, playComplete, playError, playSuccessChime, playTimerPause, playTimerStart } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { withOutbox } from "../../server-link/outbox";
import { sendTaskUpdate, type TaskChange } from "../../server-link/write-through";
import { logActivity } from "../../store/activity";
import { db } from "../../store/db";
import { unmovedTask } from "../../store/queries";
import { addNotification } from "../../store/notifications";
import type { Id, Stored, Task, TaskLink, TaskPriority, TaskStatus } from "../../store/types";
import { quietly } from "./task-actions";

const about = (task: Stored<Task>) => ({ entityType: "task" as const, entityId: task.id });

/** Stores one field (undefined removes it) and sends it (null for a removed field). */
async function storeField(task: Stored<Task>, change: TaskChange): Promise<void> {
  const [[field, value]] = Object.entries(change) as [[keyof Task, unknown]];
  await withOutbox([db.tasks], async () => {
    await unmovedTask(task);
    await db.tasks.update(task.id, { [field]: value ?? undefined, updatedAt: new Date() } as Partial<Task>);
    await sendTaskUpdate(task.id, change);
  });
}

export async function saveTitle(task: Stored<Task>, pending: string): Promise<void> {
  const title = pending.trim();
  if (!title || title === task.title) return;
  await storeField(task, { title });
  playClick();
  toast.success("Title updated");
}

export async function saveDescription(task: Stored<Task>, description: string): Promise<void> {
  await storeField(task, { description });
  playClick();
  toast.success("Description updated");
}

export async function saveRepeat(task: Stored<Task>, repeat: string | null): Promise<void> {
  if ((task.repeat ?? null) === repeat) return;
  await storeField(task, { repeat });
  playClick();
  toast.plain(repeat ? `Repeats ${repeatInWords(repeat)}` : "Does not repeat");
}

export async function saveProject(task: Stored<Task>, projectId: Id | undefined): Promise<void> {
  await storeField(task, { projectId: projectId ?? null });
  playClick();
  toast.plain("Project updated");
  quietly(logActivity("task_linked", `${task.title} → ${projectId === undefined ? "Unassigned" : `project #${projectId}`}`, about(task)));
}

export async function savePriority(task: Stored<Task>, priority: TaskPriority): Promise<void> {
  await storeField(task, { priority });
  playClick();
  toast.plain(`Priority → ${priority}`);
  quietly(logActivity("task_status_changed", `${task.title} priority → ${priority}`, about(task)));
}

/** Minutes as typed, or undefined when the entry is no number of minutes (negative ones included). */
export function estimateMinutes(entry: string): number | undefined {
  const minutes = Number(entry.trim() === "" ? 0 : entry);
  return Number.isFinite(minutes) && minutes >= 0 ? minutes : undefined;
}

/**
 * An entry above 0 minutes is stored in ms; 0 or empty removes the estimate. A negative or
 * unreadable entry is refused: nothing is stored and false is returned.
 */
export async function saveEstimate(task: Stored<Task>, entry: string): Promise<boolean> {
  const minutes = estimateMinutes(entry);
  if (minutes === undefined) return false;
  await storeField(task, { estimatedTime: minutes > 0 ? minutesToMs(minutes) : null });
  return true;
}

export function saveDueDate(task: Stored<Task>, dueDate: Date | null): Promise<void> {
  return storeField(task, { dueDate });
}

/** The chosen day keeps the time of an existing due date; without one it starts at midnight. */
export function dueDateOnDay(day: Date, existing: Date | undefined): Date {
  const next = new Date(day);
  if (existing) next.setHours(existing.getHours(), existing.getMinutes(), existing.getSeconds(), existing.getMilliseconds());
  else next.setHours(0, 0, 0, 0);
  return next;
}

/** The existing due date (or now) with its hour or minute set; out-of-range entries carry over. */
export function dueDateWithTime(existing: Date | undefined, part: "hour" | "minute", entry: string): Date {
  const next = existing ? new Date(existing) : new Date();
  const value = Number(entry === "" ? 0 : entry);
  if (part === "hour") next.setHours(value);
  else next.setMinutes(value);
  return next;
}

/** The feedback of a status reached from the detail screen (its select or its stop menu). */
function statusFeedback(task: Stored<Task>, previous: TaskStatus, next: TaskStatus): void {
  if (next === "done") {
    playComplete();
    toast.success("Task completed!");
    quietly(addNotification("Task Completed", `Finished: ${task.title}`, "success"));
    quietly(logActivity("task_completed", `Completed: ${task.title}`, about(task)));
  } else if (next === "partial_done") {
    playSuccessChime();
    toast.info("Task marked as partial done");
    quietly(addNotification("Partial Completion", `Progress on: ${task.title}`, "info"));
    quietly(logActivity("task_partial_done", `Partial done: ${task.title}`, about(task)));
  } else {
    const text = `${task.title} → ${spacedStatus(next)}`;
    playClick();
    toast.plain(`Status updated to ${spacedStatus(next)}`);
    quietly(addNotification("Status Changed", text, "info"));
    quietly(logActivity("task_status_changed", text, { ...about(task), detail: `${previous} → ${next}` }));
  }
}

export async function changeStatusFromDetail(task: Stored<Task>, next: TaskStatus): Promise<void> {
  if (await changeTaskStatus(task, next)) statusFeedback(task, task.status, next);
}

export async function playFromDetail(task: Stored<Task>, blocked: boolean): Promise<void> {
  if (blocked) return;
  await startTask(task);
  playTimerStart();
  toast.success("Timer started");
  quietly(addNotification("Timer Started", `Started working on: ${task.title}`, "info"));
  quietly(logActivity("timer_started", `Started: ${task.title}`, about(task)));
}

export async function pauseFromDetail(task: Stored<Task>): Promise<void> {
  await pauseTask(task);
  playTimerPause();
  toast.info("Timer paused");
  quietly(addNotification("Timer Paused", `Paused: ${task.title}`, "info"));
  quietly(logActivity("timer_paused", `Paused: ${task.title}`, about(task)));
}

export async function stopFromDetail(task: Stored<Task>, finalStatus: "done" | "partial_done"): Promise<void> {
  await stopTask(task, finalStatus);
  statusFeedback(task, task.status, finalStatus);
}

/**
 * A new dependency list from the picker: refused (with the error cue and toast) when an added id
 * would close a cycle; removals are never tested.
 */
export async function saveDependencies(task: Stored<Task>, allTasks: readonly Stored<Task>[], next: Id[]): Promise<boolean> {
  const withChange = allTasks.map((t) => (t.id === task.id ? { ...t, dependencies: next } : t));
  for (const id of next.filter((d) => !task.dependencies.includes(d))) {
    if (wouldCreateCycle(withChange, task.id, id)) {
      playError();
      toast.error("Adding this dependency would create a cycle");
      return false;
    }
  }
  await storeField(task, { dependencies: next });
  playClick();
  toast.success("Dependencies updated");
  quietly(logActivity("dependency_added", `Dependencies updated for: ${task.title}`, about(task)));
  return true;
}

/** The task as stored now: list edits start from it, so quick successive edits never work on a stale copy. */
async function current(task: Stored<Task>): Promise<Stored<Task>> {
  return ((await db.tasks.get(task.id)) as Stored<Task> | undefined) ?? task;
}

let listEdits: Promise<unknown> = Promise.resolve();

/** List edits (links, tags) run one after another: each reads what the one before it stored. */
function oneAtATime<T>(edit: () => Promise<T>): Promise<T> {
  const next = listEdits.then(edit);
  listEdits = next.catch(() => undefined);
  return next;
}

/** Appends a link (the label defaults to the address); returns false when there is no address. */
export function addLink(task: Stored<Task>, label: string, url: string): Promise<boolean> {
  return oneAtATime(async () => {
    const address = url.trim();
    if (!address) return false;
    const link: TaskLink = { label: label.trim() || address, url: address };
    await storeField(task, { links: [...((await current(task)).links ?? []), link] });
    quietly(logActivity("link_added", `Link added to: ${task.title}`, { ...about(task), detail: address }));
    return true;
  });
}

export function removeLink(task: Stored<Task>, index: number): Promise<void> {
  return oneAtATime(async () => storeField(task, { links: ((await current(task)).links ?? []).filter((_, i) => i !== index) }));
}

/** Appends a tag unless it is blank or already there (exact comparison); returns whether it was added. */
export function addTag(task: Stored<Task>, text: string): Promise<boolean> {
  return oneAtATime(async () => {
    const tag = text.trim();
    const tags = (await current(task)).tags ?? [];
    if (!tag || tags.includes(tag)) return false;
    await storeField(task, { tags: [...tags, tag] });
    return true;
  });
}

export function removeTag(task: Stored<Task>, index: number): Promise<void> {
  return oneAtATime(async () => storeField(task, { tags: ((await current(task)).tags ?? []).filter((_, i) => i !== index) }));
}
