// Corrections of recorded time: editing, adding, splitting, deleting and restoring sessions. Each
// is one transaction holding the session(s), the kept time totals (kept by the store with every
// session write), an activity entry on the task and the change queued for the companion server.
// A change the rules refuse writes nothing and answers the problems by field.
import { db } from "../store/db";
import { liveOpenSessions, unmovedTask } from "../store/queries";
import type { Id, Session, Stored, Task } from "../store/types";
import { restoredLocally, withOutbox } from "../server-link/outbox";
import { sendSessionCreation, sendSessionDeletion, sendSessionUpdate, sendTaskUpdate } from "../server-link/write-through";
import { formatHourMinute, formatStartTime } from "../time/format";
import { checkSpan, hasErrors, ruleMessages, type FieldErrors, type Span } from "./session-rules";
import { formatAwaySpan, sessionsAway, storeAwayState, storedAwayState } from "./time-away";

/** A write's answer: done, or refused with the problems of the form's fields. */
export type Correction<T> = { ok: true; value: T } | { ok: false; errors: FieldErrors };

/** The session (or its task) changed under the caller: deleted, or moved to another id by the companion. */
export class SessionGone extends Error {
  constructor(id: Id) {
    super(`session ${id} is no longer the session it was`);
  }
}

export const sessionActions = {
  edited: "session_edited",
  added: "session_added",
  split: "session_split",
  deleted: "session_deleted",
} as const;

const refused = (errors: FieldErrors): Correction<never> => ({ ok: false, errors });

/** "Dec 16, 09:00 – 10:30": the times an activity entry records. */
function spanText({ start, end }: Span): string {
  return `${formatStartTime(start)} – ${end ? formatHourMinute(end) : "now"}`;
}

async function logChange(action: string, verb: string, task: Stored<Task>, detail: string): Promise<void> {
  await db.activityLogs.add({ action, title: `Session ${verb}: ${task.title}`, detail, entityType: "task", entityId: task.id, createdAt: new Date() });
}

/** The stored session `session` was read as, with its task; a write to a stale id stops. */
async function unmovedSession(session: Stored<Session>): Promise<{ stored: Stored<Session>; task: Stored<Task> }> {
  const stored = (await db.sessions.get(session.id)) as Stored<Session> | undefined;
  if (!stored || stored.taskId !== session.taskId || stored.start.getTime() !== session.start.getTime()) throw new SessionGone(session.id);
  const task = (await db.tasks.get(stored.taskId)) as Stored<Task> | undefined;
  if (!task) throw new SessionGone(session.id);
  return { stored, task };
}

async function sessionsOfTask(taskId: Id): Promise<Stored<Session>[]> {
  return (await db.sessions.where("taskId").equals(taskId).toArray()) as Stored<Session>[];
}

const tables = () => [db.sessions, db.tasks, db.activityLogs];

/**
 * New times for a session. An open (running) session takes a new start only; it stays open.
 * `endField` names the form field the end came from, for the problems' places.
 */
export function editSession(session: Stored<Session>, times: Span, endField: "end" | "duration" = "end"): Promise<Correction<Stored<Session>>> {
  return withOutbox(tables(), async () => {
    const { stored, task } = await unmovedSession(session);
    if (stored.end === undefined && times.end !== undefined) return refused({ [endField]: ruleMessages.runningEnd });
    if (stored.end !== undefined && times.end === undefined) return refused({ [endField]: ruleMessages.endMissing });
    const errors = checkSpan(times, { taskId: stored.taskId, sessions: await sessionsOfTask(stored.taskId), now: new Date(), selfId: stored.id, endField });
    if (hasErrors(errors)) return refused(errors);
    const edited: Stored<Session> = { ...stored, start: times.start, ...(times.end ? { end: times.end } : {}) };
    await db.sessions.put(edited);
    await logChange(sessionActions.edited, "edited", task, spanText(edited));
    await sendSessionUpdate(stored.id, times.end ? { start: times.start, end: times.end } : { start: times.start });
    return { ok: true, value: edited };
  });
}

/** A closed session of time already spent on `task`; a task moved or deleted meanwhile throws `TaskMoved`. */
export function addSession(task: Stored<Task>, times: Span, endField: "end" | "duration" = "end"): Promise<Correction<Stored<Session>>> {
  return withOutbox(tables(), async () => {
    const stored = await unmovedTask(task);
    if (!times.end) return refused({ [endField]: ruleMessages.endMissing });
    const errors = checkSpan(times, { taskId: task.id, sessions: await sessionsOfTask(task.id), now: new Date(), endField });
    if (hasErrors(errors)) return refused(errors);
    const session: Session = { taskId: task.id, start: times.start, end: times.end };
    const id = (await db.sessions.add(session)) as Id;
    await logChange(sessionActions.added, "added", stored, spanText(session));
    await sendSessionCreation({ ...session, id });
    return { ok: true, value: { ...session, id } };
  });
}

/** Turns a closed session into two at `at`, which lies strictly inside it (see `readSplit`). */
export function splitSession(session: Stored<Session>, at: Date): Promise<Correction<[Stored<Session>, Stored<Session>]>> {
  return withOutbox(tables(), async () => {
    const { stored, task } = await unmovedSession(session);
    if (stored.end === undefined) return refused({ splitAt: ruleMessages.runningSplit });
    if (!(stored.start.getTime() < at.getTime() && at.getTime() < stored.end.getTime())) return refused({ splitAt: ruleMessages.splitOutside });
    const first: Stored<Session> = { ...stored, end: at };
    const rest: Session = { taskId: stored.taskId, start: at, end: stored.end };
    await db.sessions.put(first);
    const id = (await db.sessions.add(rest)) as Id;
    await logChange(sessionActions.split, "split", task, `${spanText(first)}, ${spanText(rest)}`);
    await sendSessionUpdate(stored.id, { start: first.start, end: at });
    await sendSessionCreation({ ...rest, id });
    return { ok: true, value: [first, { ...rest, id }] };
  });
}

/** Deletes a closed session; answers the record as it was, for `restoreSession`. A running one is stopped, not deleted. */
export function deleteSession(session: Stored<Session>): Promise<Correction<Stored<Session>>> {
  return withOutbox(tables(), async () => {
    const { stored, task } = await unmovedSession(session);
    if (stored.end === undefined) return refused({ end: ruleMessages.runningEnd });
    await db.sessions.delete(stored.id);
    await logChange(sessionActions.deleted, "deleted", task, spanText(stored));
    await sendSessionDeletion(stored.id);
    return { ok: true, value: stored };
  });
}

/**
 * Puts a deleted session back as it was, under its id (undo). Refused when its task is gone, when
 * the id was taken since, or when its time now overlaps another session of the task.
 */
export function restoreSession(session: Stored<Session>): Promise<Correction<Stored<Session>>> {
  return withOutbox(tables(), async () => {
    const task = (await db.tasks.get(session.taskId)) as Stored<Task> | undefined;
    if (!task || (await db.sessions.get(session.id))) throw new SessionGone(session.id);
    const errors = checkSpan(session, { taskId: task.id, sessions: await sessionsOfTask(task.id), now: new Date() });
    if (hasErrors(errors)) return refused(errors);
    await db.sessions.add(session);
    await logChange(sessionActions.added, "restored", task, spanText(session));
    await sendSessionCreation(session);
    restoredLocally("sessions", session.id);
    return { ok: true, value: session };
  });
}

export const awayActions = {
  discarded: "away_time_discarded",
  stopped: "away_timers_stopped",
} as const;

/** What the user answered to "You were away". */
export type AwayAnswer = "keep" | "discard" | "stop";

/**
 * Ends, at the span's start, each session that was open since before it: then starts a new
 * session now on the same task ("discard"), or pauses the task ("stop"). Answers the tasks changed.
 */
async function endSessionsAway(span: Span & { end: Date }, then: "discard" | "stop"): Promise<Stored<Task>[]> {
  const now = new Date();
  const changed: Stored<Task>[] = [];
  for (const open of sessionsAway(span, await liveOpenSessions())) {
    const task = (await db.tasks.get(open.taskId)) as Stored<Task> | undefined;
    if (!task) continue;
    await db.sessions.update(open.id, { end: span.start });
    await sendSessionUpdate(open.id, { end: span.start });
    if (then === "discard") {
      const session: Session = { taskId: task.id, start: now };
      const id = (await db.sessions.add(session)) as Id;
      await sendSessionCreation({ ...session, id });
      await db.activityLogs.add({ action: awayActions.discarded, title: `Time away discarded: ${task.title}`, detail: formatAwaySpan(span), entityType: "task", entityId: task.id, createdAt: now });
    } else {
      await db.tasks.update(task.id, { status: "paused", updatedAt: now });
      await sendTaskUpdate(task.id, { status: "paused" });
      await db.activityLogs.add({ action: awayActions.stopped, title: `Timer stopped for time away: ${task.title}`, detail: formatAwaySpan(span), entityType: "task", entityId: task.id, createdAt: now });
    }
    changed.push(task);
  }
  return changed;
}

const awayTables = () => [db.sessions, db.tasks, db.activityLogs, db.syncState, db.sessionTotals];

/** The answer to the open question, in one transaction with the question's end; answers the tasks changed. */
export function answerTimeAway(answer: AwayAnswer): Promise<Stored<Task>[]> {
  return withOutbox(awayTables(), async () => {
    const { question, ...rest } = await storedAwayState();
    if (!question) return [];
    const changed = answer === "keep" ? [] : await endSessionsAway(question, answer);
    await storeAwayState(rest);
    return changed;
  });
}

/** The machine goes to sleep at `at` and the timers stop there, without asking. */
export function stopTimersAt(at: Date): Promise<Stored<Task>[]> {
  return withOutbox(awayTables(), () => endSessionsAway({ start: at, end: at }, "stop"));
}
