import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { addTask, addSession as storeSession, resetDatabase } from "../test/fixtures";
import { answerTimeAway, stopTimersAt } from "./session-corrections";
import { cameBack, changeAwayState, formatAwaySpan, storedAwayState, wentAway, type AwayKind, type AwayRules, type AwayState } from "./time-away";

const at = (hours: number, minutes = 0) => new Date(2026, 11, 14, hours, minutes);
const asking: AwayRules = { idleThreshold: 10, onSleep: "ask" };

type Step = [kind: AwayKind, start: Date, back: Date];
// Each case: the rules, the sessions open when the user comes back, the absences one after another,
// and the question left (none: nothing to ask).
const cases: [name: string, rules: AwayRules, running: Date[], steps: Step[], question?: [Date, Date]][] = [
  ["idle at the threshold asks from the last input", asking, [at(9)], [["idle", at(12, 3), at(12, 13)]], [at(12, 3), at(12, 13)]],
  ["idle below the threshold asks nothing", asking, [at(9)], [["idle", at(12, 3), at(12, 12)]]],
  ["threshold 0 turns idle off", { ...asking, idleThreshold: 0 }, [at(9)], [["idle", at(12, 3), at(14)]]],
  ["threshold 0 turns a lock off too", { ...asking, idleThreshold: 0 }, [at(9)], [["lock", at(12, 3), at(14)]]],
  ["a long lock asks", asking, [at(9)], [["lock", at(12), at(12, 30)]], [at(12), at(12, 30)]],
  ["a short sleep asks all the same", asking, [at(9)], [["sleep", at(12), at(12, 1)]], [at(12), at(12, 1)]],
  ["a sleep with threshold 0 asks", { ...asking, idleThreshold: 0 }, [at(9)], [["sleep", at(12), at(12, 1)]], [at(12), at(12, 1)]],
  ["keep running ignores a sleep", { ...asking, onSleep: "keep running" }, [at(9)], [["sleep", at(12), at(13)]]],
  ["no timer ran: nothing to ask", asking, [], [["idle", at(12), at(13)]]],
  ["a timer started while away is not asked about", asking, [at(12, 30)], [["idle", at(12), at(13)]]],
  ["a second absence widens the span", asking, [at(9)], [["idle", at(12, 3), at(12, 47)], ["sleep", at(13), at(14)]], [at(12, 3), at(14)]],
  ["a short second absence keeps the first span", asking, [at(9)], [["idle", at(12), at(12, 30)], ["idle", at(13), at(13, 5)]], [at(12), at(12, 30)]],
];

describe("the decision", () => {
  it.each(cases)("%s", (_name, rules, running, steps, question) => {
    let state: AwayState = {};
    for (const [kind, start, back] of steps) {
      state = wentAway(state, kind, start, rules).state;
      state = cameBack(state, back, rules, running.map((s) => ({ start: s })));
    }
    expect(state).toEqual(question ? { question: { start: question[0], end: question[1] } } : {});
  });

  it("keeps the earliest start when a sleep comes during idle time, and then asks whatever the length", () => {
    let state = wentAway({}, "idle", at(12), asking).state;
    state = wentAway(state, "sleep", at(12, 5), asking).state;
    expect(state.absence).toEqual({ start: at(12), slept: true });
    expect(cameBack(state, at(12, 6), { ...asking, idleThreshold: 60 }, [{ start: at(9) }])).toEqual({ question: { start: at(12), end: at(12, 6) } });
  });

  it("stops the timers at the sleep's start when told to, and asks nothing", () => {
    expect(wentAway({}, "sleep", at(12), { ...asking, onSleep: "stop timers" })).toEqual({ state: {}, stopAt: at(12) });
  });

  it.each([
    [at(12, 3), at(12, 47), "From 12:03 to 12:47, 44 min"],
    [at(9), at(11, 5), "From 09:00 to 11:05, 2 h 5 min"],
  ])("writes the span %s – %s as %j", (start, end, text) => expect(formatAwaySpan({ start, end })).toBe(text));
});

describe("the answers", () => {
  beforeEach(async () => {
    await resetDatabase();
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("unreachable"))));
  });
  afterEach(() => vi.unstubAllGlobals());

  const away = { start: new Date(Date.now() - 3_600_000), end: new Date(Date.now() - 60_000) };

  /** Two running tasks, one started before the absence and one during it, and the stored question. */
  async function awayWithTimers() {
    const before = await addTask({ title: "Write report", status: "in_progress" });
    const during = await addTask({ title: "Answer mail", status: "in_progress" });
    const early = await storeSession(before.id, new Date(away.start.getTime() - 3_600_000));
    const late = await storeSession(during.id, new Date(away.start.getTime() + 60_000));
    await changeAwayState(() => ({ state: { question: away }, result: undefined }));
    return { before, during, early, late };
  }
  const outbox = async () => (await db.outbox.orderBy("seq").toArray()).map((e) => [e.method, e.path, e.body]);

  it.each([
    ["discard", "in_progress", "away_time_discarded"],
    ["stop", "paused", "away_timers_stopped"],
  ] as const)("%s ends the session that ran before the absence at its start, in one write with the outbox", async (answer, status, action) => {
    const { before, during, early, late } = await awayWithTimers();
    const changed = await answerTimeAway(answer);
    expect(changed.map((t) => t.id)).toEqual([before.id]);
    expect((await db.sessions.get(early.id))?.end).toEqual(away.start);
    expect((await db.sessions.get(late.id))?.end).toBeUndefined();
    const restarted = (await db.sessions.where("taskId").equals(before.id).toArray()).filter((s) => s.end === undefined);
    expect(restarted).toHaveLength(answer === "discard" ? 1 : 0);
    expect((await db.tasks.get(before.id))?.status).toBe(status);
    expect((await db.tasks.get(during.id))?.status).toBe("in_progress");
    expect((await db.activityLogs.toArray()).map((a) => [a.action, a.entityId, a.detail])).toEqual([[action, before.id, formatAwaySpan(away)]]);
    expect(await storedAwayState()).toEqual({});
    const queued = await outbox();
    expect(queued[0]).toEqual(["PATCH", `/api/sessions/${early.id}`, expect.objectContaining({ end: away.start })]);
    expect(queued).toHaveLength(2);
  });

  it("keep changes nothing but the question", async () => {
    const { early } = await awayWithTimers();
    expect(await answerTimeAway("keep")).toEqual([]);
    expect((await db.sessions.get(early.id))?.end).toBeUndefined();
    expect(await db.activityLogs.count()).toBe(0);
    expect(await db.outbox.count()).toBe(0);
    expect(await storedAwayState()).toEqual({});
  });

  it("writes nothing when one write fails", async () => {
    const { early } = await awayWithTimers();
    vi.spyOn(db.activityLogs, "add").mockRejectedValueOnce(new Error("disk full"));
    await expect(answerTimeAway("stop")).rejects.toThrow("disk full");
    expect((await db.sessions.get(early.id))?.end).toBeUndefined();
    expect(await db.outbox.count()).toBe(0);
    expect((await storedAwayState()).question).toEqual(away);
  });

  it("stops the timers at a sleep's start without a question", async () => {
    const { early, late } = await awayWithTimers();
    await stopTimersAt(away.start);
    expect((await db.sessions.get(early.id))?.end).toEqual(away.start);
    expect((await db.sessions.get(late.id))?.end).toBeUndefined();
  });
});
