import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { TaskMoved } from "../store/queries";
import { allSessions } from "../store/session-totals";
import type { Session, Stored } from "../store/types";
import { deletedLocally } from "../server-link/outbox";
import { addProject, addSession as storeSession, addTask, resetDatabase } from "../test/fixtures";
import { addSession, deleteSession, editSession, restoreSession, SessionGone, splitSession } from "./session-corrections";
import { ruleMessages } from "./session-rules";

// The companion is out of reach: queued changes stay in the outbox, where the tests read them.
beforeEach(async () => {
  await resetDatabase();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      throw new TypeError("unreachable");
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Times of the day before yesterday, so that nothing lies in the future.
const day = new Date();
day.setDate(day.getDate() - 2);
const at = (hours: number, minutes = 0) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), hours, minutes);
const minutes = (n: number) => n * 60_000;

/** A task of a project with one session, closed at `end` or running. */
async function aTaskWithSession(start = at(9), end: Date | "running" = at(10)) {
  const project = await addProject();
  const task = await addTask({ title: "Write report", projectId: project.id });
  const session = await storeSession(task.id, start, end === "running" ? undefined : end);
  return { project, task, session };
}

/** Everything one correction writes: the sessions, the kept rows, the activity log and the outbox. */
async function written(taskId: number, projectId: number) {
  const [sessions, total, projectTime, allTime, activity, outbox] = await Promise.all([
    db.sessions.where("taskId").equals(taskId).toArray(),
    db.sessionTotals.get(taskId),
    db.timeTotals.get(projectId),
    db.timeTotals.get(allSessions),
    db.activityLogs.toArray(),
    db.outbox.orderBy("seq").toArray(),
  ]);
  return {
    sessions,
    total: total && { closed: total.closed, count: total.count, open: total.open },
    projectTime: projectTime && { closed: projectTime.closed, count: projectTime.count },
    allTime: allTime && { closed: allTime.closed, count: allTime.count },
    activity: activity.map(({ action, title, entityType, entityId }) => ({ action, title, entityType, entityId })),
    outbox: outbox.map(({ method, path, body }) => ({ method, path, body: body === undefined ? undefined : JSON.parse(JSON.stringify(body)) })),
  };
}

describe("editSession", () => {
  it("stores the new times with the totals, an activity entry and the update for the companion, together", async () => {
    const { project, task, session } = await aTaskWithSession();
    const result = await editSession(session, { start: at(8, 30), end: at(10, 15) });
    expect(result).toEqual({ ok: true, value: { ...session, start: at(8, 30), end: at(10, 15) } });
    expect(await written(task.id, project.id)).toEqual({
      sessions: [{ id: session.id, taskId: task.id, start: at(8, 30), end: at(10, 15) }],
      total: { closed: minutes(105), count: 1, open: undefined },
      projectTime: { closed: minutes(105), count: 1 },
      allTime: { closed: minutes(105), count: 1 },
      activity: [{ action: "session_edited", title: "Session edited: Write report", entityType: "task", entityId: task.id }],
      outbox: [{ method: "PATCH", path: `/api/sessions/${session.id}`, body: { start: at(8, 30).toISOString(), end: at(10, 15).toISOString() } }],
    });
  });

  it("moves a running session's start and keeps it running", async () => {
    const { project, task, session } = await aTaskWithSession(at(9), "running");
    expect((await editSession(session, { start: at(8) })).ok).toBe(true);
    const after = await written(task.id, project.id);
    expect(after.sessions).toEqual([{ id: session.id, taskId: task.id, start: at(8) }]);
    expect(after.total).toEqual({ closed: 0, count: 1, open: [{ id: session.id, start: at(8) }] });
    expect(after.outbox).toEqual([{ method: "PATCH", path: `/api/sessions/${session.id}`, body: { start: at(8).toISOString() } }]);
  });

  it.each([
    ["an overlap with another session of the task", { start: at(9), end: at(11, 30) }, { end: "Overlaps the session from 11:00 to 12:00" }],
    ["an end before the start", { start: at(10), end: at(9, 30) }, { end: ruleMessages.endBeforeStart }],
    ["an end in the future", { start: at(9), end: new Date(Date.now() + minutes(30)) }, { end: ruleMessages.endInFuture }],
  ])("refuses %s and writes nothing", async (_, times, errors) => {
    const { project, task, session } = await aTaskWithSession();
    await storeSession(task.id, at(11), at(12));
    const before = await written(task.id, project.id);
    expect(await editSession(session, times)).toEqual({ ok: false, errors });
    expect(await written(task.id, project.id)).toEqual(before);
  });

  it("refuses an end for a running session, and an edit of a session that changed meanwhile", async () => {
    const { project, task, session } = await aTaskWithSession(at(9), "running");
    const before = await written(task.id, project.id);
    expect(await editSession(session, { start: at(9), end: at(10) })).toEqual({ ok: false, errors: { end: ruleMessages.runningEnd } });
    await expect(editSession({ ...session, start: at(7) }, { start: at(8) })).rejects.toThrow(SessionGone);
    expect(await written(task.id, project.id)).toEqual(before);
  });

  it("keeps nothing of a correction whose activity entry fails", async () => {
    const { project, task, session } = await aTaskWithSession();
    const before = await written(task.id, project.id);
    vi.spyOn(db.activityLogs, "add").mockRejectedValueOnce(new Error("quota exceeded"));
    await expect(editSession(session, { start: at(8), end: at(10) })).rejects.toThrow("quota exceeded");
    expect(await written(task.id, project.id)).toEqual(before);
  });
});

describe("addSession", () => {
  it("adds a closed session with the totals, an activity entry and its creation under its id", async () => {
    const { project, task } = await aTaskWithSession();
    const result = await addSession(task, { start: at(13), end: at(14, 30) });
    expect(result.ok).toBe(true);
    const added = (result as { value: Stored<Session> }).value;
    const after = await written(task.id, project.id);
    expect(after.sessions).toContainEqual({ id: added.id, taskId: task.id, start: at(13), end: at(14, 30) });
    expect(after.total).toEqual({ closed: minutes(150), count: 2, open: undefined });
    expect(after.projectTime).toEqual({ closed: minutes(150), count: 2 });
    expect(after.activity).toEqual([{ action: "session_added", title: "Session added: Write report", entityType: "task", entityId: task.id }]);
    expect(after.outbox).toEqual([
      { method: "POST", path: "/api/sessions", body: { id: added.id, taskId: task.id, start: at(13).toISOString(), end: at(14, 30).toISOString() } },
    ]);
  });

  it("refuses time that overlaps the task's session (naming it under the duration) and a moved task, writing nothing", async () => {
    const { project, task } = await aTaskWithSession();
    const before = await written(task.id, project.id);
    expect(await addSession(task, { start: at(8), end: at(9, 30) }, "duration")).toEqual({
      ok: false,
      errors: { duration: "Overlaps the session from 09:00 to 10:00" },
    });
    // A task the companion moved to another id meanwhile: its old id may now name another task.
    await expect(addSession({ ...task, createdAt: new Date(0) }, { start: at(13), end: at(14) })).rejects.toThrow(TaskMoved);
    expect(await written(task.id, project.id)).toEqual(before);
  });
});

describe("splitSession", () => {
  it("makes two sessions of one, with the same total, in one change", async () => {
    const { project, task, session } = await aTaskWithSession();
    const result = await splitSession(session, at(9, 20));
    expect(result.ok).toBe(true);
    const [, second] = (result as { value: Stored<Session>[] }).value;
    const after = await written(task.id, project.id);
    expect(after.sessions).toEqual([
      { id: session.id, taskId: task.id, start: at(9), end: at(9, 20) },
      { id: second!.id, taskId: task.id, start: at(9, 20), end: at(10) },
    ]);
    expect(after.total).toEqual({ closed: minutes(60), count: 2, open: undefined });
    expect(after.allTime).toEqual({ closed: minutes(60), count: 2 });
    expect(after.activity).toEqual([{ action: "session_split", title: "Session split: Write report", entityType: "task", entityId: task.id }]);
    expect(after.outbox).toEqual([
      { method: "PATCH", path: `/api/sessions/${session.id}`, body: { start: at(9).toISOString(), end: at(9, 20).toISOString() } },
      { method: "POST", path: "/api/sessions", body: { id: second!.id, taskId: task.id, start: at(9, 20).toISOString(), end: at(10).toISOString() } },
    ]);
  });

  it.each([
    ["at its start", at(9)],
    ["at its end", at(10)],
  ])("refuses a split %s and writes nothing", async (_, moment) => {
    const { project, task, session } = await aTaskWithSession();
    const before = await written(task.id, project.id);
    expect(await splitSession(session, moment)).toEqual({ ok: false, errors: { splitAt: ruleMessages.splitOutside } });
    expect(await written(task.id, project.id)).toEqual(before);
  });
});

describe("deleteSession and restoreSession", () => {
  it("deletes with the totals, an entry and the deletion; the undo puts the same record back under its id", async () => {
    const { project, task, session } = await aTaskWithSession();
    const before = await written(task.id, project.id);
    const deleted = await deleteSession(session);
    expect(deleted).toEqual({ ok: true, value: session });
    const gone = await written(task.id, project.id);
    expect(gone.sessions).toEqual([]);
    expect(gone.total).toBeUndefined();
    expect(gone.projectTime).toBeUndefined();
    expect(gone.activity).toEqual([{ action: "session_deleted", title: "Session deleted: Write report", entityType: "task", entityId: task.id }]);
    expect(gone.outbox).toEqual([{ method: "DELETE", path: `/api/sessions/${session.id}`, body: undefined }]);
    expect(deletedLocally("sessions", session.id)).toBe(true);

    expect(await restoreSession(session)).toEqual({ ok: true, value: session });
    const back = await written(task.id, project.id);
    expect(back.sessions).toEqual(before.sessions);
    expect([back.total, back.projectTime, back.allTime]).toEqual([before.total, before.projectTime, before.allTime]);
    expect(back.activity.map((e) => e.action)).toEqual(["session_deleted", "session_added"]);
    expect(back.outbox.at(-1)).toEqual({
      method: "POST",
      path: "/api/sessions",
      body: { id: session.id, taskId: task.id, start: at(9).toISOString(), end: at(10).toISOString() },
    });
    // The companion's later news of the restored session applies again.
    expect(deletedLocally("sessions", session.id)).toBe(false);
  });

  it("refuses to delete a running session, and to restore over time taken since", async () => {
    const { project, task, session } = await aTaskWithSession(at(9), "running");
    const before = await written(task.id, project.id);
    expect(await deleteSession(session)).toEqual({ ok: false, errors: { end: ruleMessages.runningEnd } });
    expect(await written(task.id, project.id)).toEqual(before);

    const old = { id: 99, taskId: task.id, start: at(8), end: at(9, 30) };
    expect(await restoreSession(old)).toEqual({ ok: false, errors: { end: "Overlaps the session running since 09:00" } });
    expect(await written(task.id, project.id)).toEqual(before);
  });
});
