// The settings screen's rules, apart from the screen: how typed values are read, the order and
// transaction of a commit, and which tasks the live preview shows.
import { saveSetting } from "../../engine/setting-write";
import { withOutbox } from "../../server-link/outbox";
import { db } from "../../store/db";
import type { Settings } from "../../store/settings";
import type { Task, TaskStatus } from "../../store/types";

/** The settings the screen edits, in the order a commit stores them. */
export const editedSettingKeys = [
  "statusColors",
  "glowIntensity",
  "backdropBlur",
  "shadowSpread",
  "operatorName",
  "systemName",
  "notificationInterval",
  "browserNotificationsEnabled",
  "serverPort",
  "idleThreshold",
  "onSleep",
] as const;
export type EditedSettings = Pick<Settings, (typeof editedSettingKeys)[number]>;

/** A typed number, or `fallback` for an empty field, 0 or something that is no number. */
const numberOr = (fallback: number) => (text: string) => {
  const value = Number(text);
  return text.trim() === "" || !value ? fallback : value;
};

/** "Reminder_Interval": minutes; empty, 0 or no number gives 1. */
export const intervalFrom = numberOr(1);
/** "HTTP/SSE_Port": empty, 0 or no number gives 3456. */
export const portFrom = numberOr(3456);
/** "Idle_Threshold": whole minutes from 0 (off) to a day; empty or no number gives 10. */
export const thresholdFrom = (text: string) => {
  const value = Number(text);
  return text.trim() === "" || Number.isNaN(value) ? 10 : Math.min(1440, Math.max(0, Math.round(value)));
};
/** "Backdrop Blur", "Shadow Spread": pixels; an empty box gives 0. */
export const pixelsFrom = (text: string) => {
  const value = Number(text);
  return text.trim() === "" || Number.isNaN(value) ? 0 : value;
};

/** Why a port cannot be stored, or nothing: a port is a whole number from 1 to 65535. */
export const portProblem = (port: number) => (Number.isInteger(port) && port >= 1 && port <= 65535 ? undefined : "Enter a port from 1 to 65535");

/**
 * Stores the edited settings in their order, in one transaction: all of them or none. Each goes to
 * the companion too, in the same transaction, so that the person's other machines get those that
 * travel.
 */
export function commitSettings(values: EditedSettings): Promise<void> {
  return withOutbox([db.settings], async () => {
    for (const key of editedSettingKeys) await saveSetting(key, values[key]);
  });
}

const previewStatuses = new Set<TaskStatus>(["in_progress", "paused", "partial_done", "blocked"]);

export interface PreviewCard {
  title: string;
  status: TaskStatus;
  color: string;
}

/**
 * The two preview cards: the task at `index` (modulo the active tasks) and the one after it, each in
 * its status's edited colour; placeholders in the colours of `in_progress` and `paused` where tasks
 * are missing.
 */
export function previewCards(tasks: readonly Task[], index: number, colors: Partial<Record<TaskStatus, string>>): { count: number; first: PreviewCard; second: PreviewCard } {
  const active = tasks.filter((t) => previewStatuses.has(t.status));
  const card = (task: Task | undefined, fallback: TaskStatus, title: string): PreviewCard => ({
    title: task?.title ?? title,
    status: task?.status ?? fallback,
    color: (task && colors[task.status]) || colors[fallback] || "",
  });
  const count = active.length;
  const current = count ? active[index % count] : undefined;
  const next = count >= 2 ? active[(index + 1) % count] : undefined;
  return {
    count,
    first: card(current, "in_progress", "Initialize Neural Link protocols"),
    second: card(next, "paused", "Database Sharding Stage 4"),
  };
}
