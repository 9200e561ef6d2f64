import Dexie from "dexie";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { pauseTask, startTask } from "../engine/time-tracking";
import { applyEvent } from "../server-link/events";
import { moveAside } from "../server-link/rekey";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { serverSession, serverTask } from "../test/server-records";
import { db, schemaVersions, ZandrelDB } from "./db";
import { dayTotalsOf, localDay, zoneKey, type DayTotal } from "./day-totals";
import { liveOpenSessions } from "./queries";
import { rebuildSessionTotals, repairSessionTotals, restoreMissingTotals, timeTotalsOf, totalsOf, type SessionTotal, type TimeTotal } from "./session-totals";
import { liveStats, statsOf } from "./stats";
import type { Id, Session, Stored, Task } from "./types";

beforeEach(resetDatabase);

const byTask = (rows: SessionTotal[]) => [...rows].sort((a, b) => a.taskId - b.taskId);
const byKey = (rows: TimeTotal[]) => [...rows].sort((a, b) => String(a.key).localeCompare(String(b.key)));

const byDay = (rows: DayTotal[]) => [...rows].sort((a, b) => String(a.day).localeCompare(String(b.day)));

/** The kept rows against a full recount of the sessions and the tasks. */
async function expectRecount(after = "") {
  const [rows, times, days, sessions, tasks] = await Promise.all([
    db.sessionTotals.toArray(),
    db.timeTotals.toArray(),
    db.dayTotals.where("day").notEqual(zoneKey).toArray(),
    db.sessions.toArray(),
    db.tasks.toArray(),
  ]);
  const recount = totalsOf(sessions);
  expect(byTask(rows), after).toEqual(byTask(recount));
  expect(byKey(times), after).toEqual(byKey(timeTotalsOf(recount, tasks as Stored<Task>[])));
  expect(byDay(days as DayTotal[]), after).toEqual(byDay(dayTotalsOf(sessions)));
  expect(await db.dayTotals.get(zoneKey), after).toEqual({ day: zoneKey, zone: "America/New_York" });
}

/** A small deterministic generator, so a failing sequence can be replayed from its seed. */
function generator(seed: number) {
  let state = seed;
  const next = () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { below: (n: number) => Math.floor(next() * n), pick: <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]! };
}

const at = (minute: number) => new Date(Date.UTC(2026, 11, 1) + minute * 60_000);

describe("the session totals", () => {
  it("equal a full recount after random writes of every kind", async () => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    const context = { address: "http://localhost:3456/events" };
    for (const seed of [1, 2, 3, 4, 5, 6]) {
      await resetDatabase();
      const random = generator(seed);
      const tasks: Stored<Task>[] = [];
      const projects = [1, 2, 3, undefined];
      for (let i = 0; i < 6; i++) tasks.push(await addTask({ title: `T${i}`, status: "paused", projectId: projects[i % 4] }));
      const aTask = () => random.pick(tasks);
      const aSession = async () => random.pick((await db.sessions.toArray()) as Stored<Session>[]) as Stored<Session> | undefined;
      const steps: Record<string, () => Promise<unknown> | undefined> = {
        closed: () => addSession(aTask().id, at(random.below(500)), at(500 + random.below(60))),
        open: () => addSession(aTask().id, at(random.below(500))),
        "closed on another day, of any length": () => {
          const start = random.below(20) * 1440 + random.below(1440);
          return addSession(aTask().id, at(start), at(start + random.pick([5, 15, 29, 30, 59, 60, 119, 120, 239, 240, 600])));
        },
        "a session without a readable start": () => db.sessions.add({ taskId: aTask().id, start: new Date(Number.NaN), end: at(10) }),
        "start and pause": async () => {
          const task = (await db.tasks.get(aTask().id)) as Stored<Task> | undefined;
          if (!task) return;
          if (task.status === "in_progress") return pauseTask(task);
          if (task.status !== "done") return startTask(task);
        },
        "end an open one": async () => {
          const open = (await db.sessions.toArray()).find((s) => s.end === undefined);
          if (open) await db.sessions.update(open.id!, { end: at(900) });
        },
        "reopen one": async () => {
          const session = await aSession();
          if (session) await db.sessions.put({ id: session.id, taskId: session.taskId, start: session.start });
        },
        "move a task's sessions": () => db.sessions.where("taskId").equals(aTask().id).modify({ taskId: aTask().id }),
        "delete one": async () => {
          const session = await aSession();
          if (session) await db.sessions.delete(session.id);
        },
        "delete a task and its sessions": () =>
          db.transaction("rw", db.tasks, db.sessions, async () => {
            const task = aTask();
            await db.sessions.where("taskId").equals(task.id).delete();
            await db.tasks.delete(task.id);
          }),
        "the companion starts a timer": () =>
          applyEvent(
            "timer_started",
            JSON.stringify({ payload: { session: serverSession({ id: 200 + random.below(20), task_id: aTask().id, end: null }) } }),
            context,
          ),
        "the companion stops a timer": () =>
          applyEvent(
            "timer_stopped",
            JSON.stringify({ payload: { session: serverSession({ id: 200 + random.below(20), task_id: aTask().id, end: "2026-12-02T10:00:00.000Z" }) } }),
            context,
          ),
        "the companion deletes a task": () => applyEvent("task_deleted", JSON.stringify({ payload: { id: aTask().id } }), context),
        "the companion clears everything": () => (random.below(4) === 0 ? applyEvent("data_cleared", "{}", context) : Promise.resolve()),
        "a session moves aside": async () => {
          const session = await aSession();
          if (session) await moveAside("sessions", session.id, 1000 + random.below(1000));
        },
        "several writes at once in one transaction": () =>
          db.transaction("rw", db.sessions, async () => {
            const ids = (await db.sessions.toCollection().primaryKeys()) as Id[];
            await Promise.all([
              db.sessions.add({ taskId: aTask().id, start: at(1), end: at(2) }),
              db.sessions.add({ taskId: aTask().id, start: at(3) }),
              ids.length ? db.sessions.update(random.pick(ids), { end: at(700) }) : undefined,
              db.sessions.bulkPut([{ taskId: aTask().id, start: at(4), end: at(40) }]),
            ]);
          }),
        "clear all": () => (random.below(4) === 0 ? db.sessions.clear() : Promise.resolve()),
        "a task moves to another project": () => db.tasks.update(aTask().id, { projectId: random.pick(projects) }),
        "a task comes back under its id": () => db.tasks.put({ ...aTask(), projectId: random.pick(projects) }),
        "a project's tasks all move": () => db.tasks.where("projectId").equals(1).modify({ projectId: 2 }),
        "the companion moves a task": () =>
          applyEvent("task_updated", JSON.stringify({ payload: serverTask({ id: aTask().id, project_id: random.pick([1, 2, 3, null]), dependencies: [] }) }), context),
        "a task moves aside": async () => {
          const task = (await db.tasks.toArray())[0];
          if (task) await moveAside("tasks", task.id!, 1000 + random.below(1000));
        },
        "every task goes": () => (random.below(6) === 0 ? db.tasks.clear() : Promise.resolve()),
      };
      const names = Object.keys(steps);
      for (let step = 0; step < 60; step++) {
        const name = random.pick(names);
        await steps[name]!();
        await expectRecount(`seed ${seed}, step ${step}: ${name}`);
      }
    }
  });

  it("leave nothing behind when the write fails", async () => {
    const task = await addTask();
    await addSession(task.id, at(0), at(30));
    await expect(
      db.transaction("rw", db.sessions, async () => {
        await db.sessions.add({ taskId: task.id, start: at(40), end: at(50) });
        throw new Error("stop");
      }),
    ).rejects.toThrow("stop");
    await expectRecount();
    expect((await db.sessionTotals.get(task.id))?.closed).toBe(30 * 60_000);
  });

  it("are rebuilt when they do not account for every session, and only then", async () => {
    const task = await addTask();
    await addSession(task.id, at(0), at(30));
    await addSession(task.id, at(40));
    expect(await repairSessionTotals(db)).toBe(false);
    // Gone while sessions exist: the quick check at each opening notices.
    await Promise.all([db.sessionTotals.clear(), db.timeTotals.clear()]);
    expect(await restoreMissingTotals(db)).toBe(true);
    await expectRecount();
    expect(await restoreMissingTotals(db)).toBe(false);
    // Another program's write, past the page's own database object.
    const other = new Dexie(db.name);
    await other.open();
    await other.table("sessions").add({ taskId: task.id, start: at(50), end: at(60) });
    other.close();
    expect(await repairSessionTotals(db)).toBe(true);
    await expectRecount();
    expect(await db.sessionTotals.get(task.id)).toMatchObject({ closed: 40 * 60_000, count: 3, running: 1 });
    expect(await repairSessionTotals(db)).toBe(false);
  });

  it("are computed when a database from before them is upgraded", async () => {
    db.close();
    await Dexie.delete("ZandrelDB-totals-upgrade");
    const old = new Dexie("ZandrelDB-totals-upgrade");
    for (const step of schemaVersions.filter((s) => s.version <= 5)) old.version(step.version).stores(step.stores);
    await old.open();
    await old.table("sessions").bulkAdd([
      { taskId: 1, start: at(0), end: at(10) },
      { taskId: 1, start: at(20) },
      { taskId: 2, start: at(0), end: at(5) },
    ]);
    old.close();
    const upgraded = new ZandrelDB("ZandrelDB-totals-upgrade");
    try {
      expect(byTask(await upgraded.sessionTotals.toArray())).toEqual([
        { taskId: 1, closed: 10 * 60_000, count: 2, open: [{ id: 2, start: at(20) }], running: 1 },
        { taskId: 2, closed: 5 * 60_000, count: 1 },
      ]);
      // The first session's day holds two sessions, one of them open; the day follows the local calendar.
      expect(await upgraded.dayTotals.get(localDay(at(0)))).toEqual({ day: localDay(at(0)), closed: 15 * 60_000, count: 3, lengths: [2, 0, 0, 0, 0, 0] });
      await rebuildSessionTotals(upgraded);
      expect(await upgraded.sessionTotals.count()).toBe(2);
    } finally {
      upgraded.close();
      await Dexie.delete("ZandrelDB-totals-upgrade");
      await db.open();
    }
  });

  it("follow the calendar of the zone the computer is in: another zone's days are computed again at the next opening", async () => {
    const task = await addTask();
    // 23:30 in New York is 04:30 the next day in London.
    await addSession(task.id, new Date("2026-12-02T04:30:00Z"), new Date("2026-12-02T05:00:00Z"));
    const days = async () => (await db.dayTotals.where("day").notEqual(zoneKey).toArray()).map((row) => row.day);
    const newYorkDay = localDay(new Date("2026-12-02T04:30:00Z"));
    expect(await days()).toEqual([newYorkDay]);
    expect(await restoreMissingTotals(db)).toBe(false);
    try {
      process.env.TZ = "Europe/London";
      expect(await restoreMissingTotals(db)).toBe(true);
      expect(await days()).toEqual([newYorkDay + 1]);
      expect(await db.dayTotals.get(zoneKey)).toEqual({ day: zoneKey, zone: "Europe/London" });
    } finally {
      process.env.TZ = "America/New_York";
    }
    expect(await restoreMissingTotals(db)).toBe(true);
    await expectRecount();
  });

  it("give the same statistics and open sessions as the sessions themselves", async () => {
    const project = (await db.projects.add({ name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: at(0) })) as Id;
    const [a, b] = [await addTask({ projectId: project, status: "done" }), await addTask({ status: "in_progress" })];
    await addSession(a.id, at(0), at(45));
    await addSession(b.id, at(10));
    await addSession(a.id, at(50));
    await addSession(99, at(0), at(5)); // a session whose task is gone still counts in the total
    const now = Date.now();
    vi.spyOn(Date, "now").mockReturnValue(now);
    const [tasks, sessions, projects] = await Promise.all([db.tasks.toArray(), db.sessions.toArray(), db.projects.toArray()]);
    const fromSessions = statsOf(tasks, sessions, projects, undefined, now);
    const fromTotals = await liveStats();
    expect(fromTotals).toEqual(fromSessions);
    expect((await liveOpenSessions()).map((s) => [s.id, s.taskId])).toEqual([
      [2, b.id],
      [3, a.id],
    ]);
  });
});
