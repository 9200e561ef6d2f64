import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { zoneKey, type DayZone } from "../../store/day-totals";
import type { Id, Project, Stored, Task } from "../../store/types";
import { addProject, addSession, addTask, resetDatabase } from "../../test/fixtures";
import {
  burndownRows,
  dailyRows,
  dayRows,
  lengthRows,
  projectBurndown,
  sessionLengths,
  taskTimeBreakdown,
  taskTimeRows,
  weekdayAverages,
  weekdayRows,
  type DayRange,
} from "./analytics-data";
import { daySumsWithin, liveOverviewSums, type Overview } from "./overview-records";

const minute = 60_000;
const day = 24 * 60 * minute;
// Noon in New York, a week after the clocks went back.
const now = new Date(2026, 10, 8, 12, 0, 0).getTime();

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  await resetDatabase();
});
afterEach(() => void vi.useRealTimers());

/** A small deterministic generator, so a failing case can be replayed from its seed. */
function generator(seed: number) {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  return { below: (n: number) => Math.floor(next() * n), pick: <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]! };
}

/** The overview read from the kept totals, against every chart computed from the sessions themselves. */
async function expectSameCharts(label: string) {
  const [sums, tasks, projects, sessions] = await Promise.all([liveOverviewSums(), db.tasks.toArray(), db.projects.toArray(), db.sessions.toArray()]);
  const overview: Overview = { ...sums, tasks: tasks as Stored<Task>[], projects: projects as Stored<Project>[] };
  const at = overview.now;
  // A picked day starts at its local midnight, also across the change of clocks.
  const midnight = (daysAgo: number) => {
    const date = new Date(at);
    date.setHours(0, 0, 0, 0);
    date.setDate(date.getDate() - daysAgo);
    return date;
  };
  // The ranges the screen can hold: the daily chart's first (30 days back at the time of day it
  // opened, to then), that start with a picked end, and whole picked days.
  const first = { from: new Date(at - 30 * day), to: new Date(at) };
  const ranges: (DayRange | undefined)[] = [undefined, first, { from: first.from, to: midnight(3) }, { from: midnight(20), to: midnight(3) }, { from: midnight(12) }];
  for (const range of ranges) {
    expect(dayRows(daySumsWithin(overview, range), range), `${label}, days of ${JSON.stringify(range)}`).toEqual(dailyRows(sessions, range, at));
  }
  // The screen stays open past midnight: its first range now starts 31 days back.
  const tomorrow = new Date(at);
  tomorrow.setDate(tomorrow.getDate() + 1);
  tomorrow.setHours(0, 30, 0, 0);
  vi.setSystemTime(tomorrow);
  const later: Overview = { ...(await liveOverviewSums()), tasks: overview.tasks, projects: overview.projects };
  vi.setSystemTime(at);
  expect(dayRows(daySumsWithin(later, first), first), `${label}, the first range after midnight`).toEqual(dailyRows(sessions, first, later.now));
  expect(weekdayRows(overview.days), label).toEqual(weekdayAverages(sessions, at));
  expect(lengthRows(overview.lengths), label).toEqual(sessionLengths(sessions));
  expect(taskTimeRows(overview.tasks, overview.projects, overview.taskTime, "all"), label).toEqual(
    taskTimeBreakdown(overview.tasks, overview.projects, sessions, "all", undefined, at),
  );
  const actual = new Map(overview.stats.timePerProject.map((p) => [p.projectId, p.totalTime]));
  expect(burndownRows(overview.tasks, overview.projects, actual), label).toEqual(projectBurndown(overview.tasks, overview.projects, sessions, at));
  expect(overview.sessionCount, label).toBe(sessions.length);
}

describe("the analytics overview from the kept totals", () => {
  it("draws every chart as the sessions themselves would, after random writes of every kind", async () => {
    for (const seed of [3, 11, 29]) {
      await resetDatabase();
      const random = generator(seed);
      const projects = [(await addProject({ name: "Atlas" })).id, (await addProject({ name: "Borealis" })).id, 99];
      const tasks: Id[] = [];
      for (let i = 0; i < 8; i++) tasks.push((await addTask({ title: `T${i}`, projectId: random.pick([...projects, undefined]), estimatedTime: random.below(3) * 60 * minute })).id);
      // Starts over the last 45 days, at any minute (also around midnight and the change of clocks).
      const aStart = () => new Date(now - random.below(45 * 24 * 60) * minute);
      const steps: Record<string, () => Promise<unknown>> = {
        closed: () => {
          const start = aStart();
          return addSession(random.pick(tasks), start, new Date(start.getTime() + random.pick([1, 14, 15, 30, 61, 130, 300]) * minute));
        },
        open: () => addSession(random.pick(tasks), new Date(now - random.below(3 * 24 * 60) * minute)),
        "end an open one": async () => {
          const open = (await db.sessions.toArray()).find((s) => s.end === undefined);
          if (open) await db.sessions.update(open.id!, { end: new Date(now - minute) });
        },
        "move a session to another day": async () => {
          const session = random.pick(await db.sessions.toArray());
          if (session) await db.sessions.update(session.id!, { start: aStart() });
        },
        "delete a session": async () => {
          const session = random.pick(await db.sessions.toArray());
          if (session) await db.sessions.delete(session.id!);
        },
        "a task moves to another project": () => db.tasks.update(random.pick(tasks), { projectId: random.pick([...projects, undefined]) }),
        "a task goes, its sessions stay": () => db.tasks.delete(random.pick(tasks)),
      };
      const names = Object.keys(steps);
      for (let step = 0; step < 40; step++) {
        const name = random.pick(names);
        await steps[name]!();
        if (step % 5 === 4) await expectSameCharts(`seed ${seed}, step ${step}: ${name}`);
      }
    }
  });

  it("cuts the daily chart's first range within its first day, also once the screen has stayed open past midnight", async () => {
    const task = await addTask();
    // Sessions before and after the present time of day on the days 29 to 32 back.
    for (const daysBack of [29, 30, 31, 32]) {
      for (const hour of [9, 15]) {
        const start = new Date(now);
        start.setDate(start.getDate() - daysBack);
        start.setHours(hour, 0, 0, 0);
        await addSession(task.id, start, new Date(start.getTime() + (hour + daysBack) * minute));
      }
    }
    const sessions = await db.sessions.toArray();
    const first = { from: new Date(now - 30 * day), to: new Date(now) };
    const rowsAt = async (at: number) => {
      vi.setSystemTime(at);
      const overview: Overview = { ...(await liveOverviewSums()), tasks: [], projects: [] };
      return [dayRows(daySumsWithin(overview, first), first), dailyRows(sessions, first, at)];
    };
    const [kept, counted] = await rowsAt(now);
    expect(kept).toEqual(counted);
    // The first day has only its afternoon session.
    expect(kept![0]!.hours).toBe(Math.round(((15 + 30) / 60) * 100) / 100);
    const [keptLater, countedLater] = await rowsAt(new Date(2026, 10, 9, 0, 30).getTime());
    expect(keptLater).toEqual(countedLater);
  });

  it("starts empty: no days, no lengths, no sessions", async () => {
    const sums = await liveOverviewSums();
    expect([sums.days.size, sums.lengths.every((n) => n === 0), sums.sessionCount, sums.inZone]).toEqual([0, true, 0, true]);
  });

  it("says when the days follow another zone's calendar", async () => {
    const task = await addTask();
    await addSession(task.id, new Date(now - day), new Date(now - day + 30 * minute));
    await db.dayTotals.put({ day: zoneKey, zone: "Asia/Tokyo" } satisfies DayZone as never);
    expect((await liveOverviewSums()).inZone).toBe(false);
  });
});
