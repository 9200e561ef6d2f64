import type { Session, Stored, Task } from "../../store/types";

export type TimerEntry = { kind: "active"; session: Stored<Session> } | { kind: "paused"; task: Stored<Task> };

/** One active entry per open session (id order), then each paused task that has no open session (id order). */
export function timerEntries(openSessions: readonly Stored<Session>[], tasks: readonly Stored<Task>[]): TimerEntry[] {
  const running = new Set(openSessions.map((s) => s.taskId));
  return [
    ...openSessions.map((session) => ({ kind: "active" as const, session })),
    ...tasks.filter((t) => t.status === "paused" && t.id !== undefined && !running.has(t.id)).map((task) => ({ kind: "paused" as const, task })),
  ];
}

/** The carousel shows entry 0 when its position is past the end. */
export const shownIndex = (position: number, count: number) => (position < count ? position : 0);
export const previousIndex = (position: number, count: number) => (position - 1 + count) % count;
export const nextIndex = (position: number, count: number) => (position + 1) % count;

/** "2 active · 1 paused", "3 paused", "1 active". */
export function summaryText(entries: readonly TimerEntry[]): string {
  const active = entries.filter((e) => e.kind === "active").length;
  const paused = entries.length - active;
  return [active > 0 && `${active} active`, paused > 0 && `${paused} paused`].filter(Boolean).join(" · ");
}

export const entryKey = (entry: TimerEntry) => (entry.kind === "active" ? `s${entry.session.id}` : `t${entry.task.id}`);
