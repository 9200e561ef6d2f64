// The page's own engine in a real browser, driven by bench/engine.ts through Playwright.
import { wouldCreateCycle } from "../../page/src/engine/dependencies";
import { startTask } from "../../page/src/engine/time-tracking";
import { deliverOutbox, whenOutboxEmpty } from "../../page/src/server-link/delivery";
import { serverBaseUrl } from "../../page/src/server-link/base";
import { applyEvent } from "../../page/src/server-link/events";
import { withOutbox } from "../../page/src/server-link/outbox";
import { sendTaskCreation, sendTaskUpdate } from "../../page/src/server-link/write-through";
import { writeSetting } from "../../page/src/store/settings";
import { pullSnapshot } from "../../page/src/server-link/snapshot";
import { db } from "../../page/src/store/db";
import { liveQuery } from "dexie";
import { liveStats, statsOf } from "../../page/src/store/stats";
import { runTerminalCommand } from "../../page/src/terminal/commands";
import type { Project, Session, Stored, Task } from "../../page/src/store/types";

const statuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"] as const;

async function timed<T>(work: () => Promise<T> | T): Promise<number> {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

function serverTask(id: number, title: string) {
  return {
    id,
    title,
    status: statuses[id % 6],
    priority: "medium",
    project_id: (id % 100) + 1,
    dependencies: "[]",
    created_at: "2026-12-01T08:00:00.000Z",
    updated_at: "2026-12-02T09:00:00.000Z",
  };
}

/**
 * Runs `work`; returns the time it took and the longest task on the main thread meanwhile, as the
 * browser's long-task entries report it, with how many exceeded 50 ms, and the longest gap between
 * the ticks of a timer (which also counts waits between tasks, and garbage collection).
 */
async function watched(work: () => Promise<unknown>): Promise<{ ms: number; longestTaskMs: number; tasksOver50Ms: number; longestGapMs: number }> {
  let longestTask = 0;
  let tasksOver50Ms = 0;
  const observer = new PerformanceObserver((list) =>
    list.getEntries().forEach((entry) => {
      longestTask = Math.max(longestTask, entry.duration);
      if (entry.duration > 50) tasksOver50Ms++;
    }),
  );
  observer.observe({ type: "longtask" });
  let longestGap = 0;
  let last = performance.now();
  let running = true;
  const tick = () => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const start = performance.now();
  await work();
  const ms = performance.now() - start;
  running = false;
  await new Promise((resolve) => setTimeout(resolve, 100));
  observer.disconnect();
  return { ms, longestTaskMs: longestTask, tasksOver50Ms, longestGapMs: longestGap };
}

function serverSession(id: number, taskId: number) {
  const start = Date.UTC(2026, 0, 1) + id * 600_000;
  return { id, task_id: taskId, start: new Date(start).toISOString(), end: new Date(start + 300_000).toISOString() };
}

const quiet = async <T>(work: () => Promise<T>) => {
  const log = console.log;
  console.log = () => undefined;
  try {
    return await work();
  } finally {
    console.log = log;
  }
};

const bench = {
  async seed(taskCount: number, projectCount: number, sessionCount: number) {
    await db.open();
    const now = Date.now();
    const projects: Project[] = Array.from({ length: projectCount }, (_, i) => ({
      name: `Project ${i + 1}`,
      color: "#de8eff",
      type: "active_project",
      createdAt: new Date(now),
    }));
    const tasks: Task[] = Array.from({ length: taskCount }, (_, i) => ({
      title: `Task ${i + 1}`,
      status: statuses[i % 6]!,
      priority: "medium",
      projectId: (i % projectCount) + 1,
      dependencies: i > 0 ? [i] : [],
      createdAt: new Date(now),
      updatedAt: new Date(now),
    }));
    const sessions: Session[] = Array.from({ length: sessionCount }, (_, i) => ({
      taskId: (i % taskCount) + 1,
      start: new Date(now - (i + 2) * 60_000),
      end: new Date(now - (i + 1) * 60_000),
    }));
    return timed(async () => {
      await db.projects.bulkAdd(projects);
      await db.tasks.bulkAdd(tasks);
      for (let i = 0; i < sessions.length; i += 20_000) await db.sessions.bulkAdd(sessions.slice(i, i + 20_000));
    });
  },
  liveStats: () => timed(() => liveStats()),
  /** The old way for comparison: every task, project and session read and counted. */
  fullRecount: () => timed(async () => statsOf(await db.tasks.toArray(), await db.sessions.toArray(), await db.projects.toArray())),
  /** A session closed while the statistics are held live: from the write's call to their next answer. */
  async liveStatsAfterChange(taskId: number) {
    let answers = 0;
    let answered = () => undefined as void;
    const subscription = liveQuery(liveStats).subscribe(() => {
      answers++;
      answered();
    });
    await new Promise<void>((resolve) => (answered = () => answers > 0 && resolve()));
    const seen = answers;
    const start = performance.now();
    const next = new Promise<void>((resolve) => (answered = () => answers > seen && resolve()));
    await db.sessions.add({ taskId, start: new Date(Date.now() - 60_000), end: new Date() });
    await next;
    const ms = performance.now() - start;
    subscription.unsubscribe();
    return ms;
  },
  async startTask(id: number) {
    const task = (await db.tasks.get(id)) as Stored<Task>;
    return timed(() => startTask(task));
  },
  /** One terminal command against the database, its lines printed nowhere: the command's own time. */
  async terminal(command: number, id: number) {
    const data = { tasks: (await db.tasks.toArray()) as Stored<Task>[], projects: (await db.projects.toArray()) as Stored<Project>[] };
    const io = { writeLine() {}, clear() {}, close() {}, navigate() {} };
    const line = `${["task", "start", "pause", "tasks"][command]} ${id}`.trim();
    return timed(() => runTerminalCommand(line, io, data));
  },
  cycleChain(length: number) {
    const tasks = Array.from({ length }, (_, i) => ({ id: i + 1, status: "not_started" as const, dependencies: i + 2 <= length ? [i + 2] : [] }));
    return timed(() => wouldCreateCycle(tasks, length, 1));
  },
  applyTaskUpdated(count: number) {
    const messages = Array.from({ length: count }, (_, i) => JSON.stringify({ payload: serverTask((i % 10_000) + 1, `Updated ${i}`) }));
    const log = console.log;
    console.log = () => undefined;
    return timed(async () => {
      const writes = messages.map((data) => applyEvent("task_updated", data, { address: "" }));
      await Promise.all(writes);
    }).finally(() => (console.log = log));
  },
  snapshot(port: number) {
    const log = console.log;
    console.log = () => undefined;
    return timed(() => pullSnapshot(port)).finally(() => (console.log = log));
  },
  /** Changes made while the companion server was away: new tasks, then edits of them. */
  async queueOffline(creations: number, updates: number) {
    await db.outbox.clear();
    const now = new Date();
    for (let done = 0; done < creations; done += 1000) {
      await withOutbox([db.tasks], async () => {
        for (let i = done; i < Math.min(creations, done + 1000); i++) {
          const task = { title: `Offline ${i}`, status: "not_started" as const, priority: "medium" as const, dependencies: [], createdAt: now, updatedAt: now };
          const id = (await db.tasks.add(task))!;
          await sendTaskCreation({ ...task, id });
        }
      });
    }
    const ids = (await db.tasks.orderBy(":id").reverse().limit(creations).primaryKeys()) as number[];
    await withOutbox([db.tasks], async () => {
      for (let i = 0; i < updates; i++) await sendTaskUpdate(ids[i % ids.length]!, { title: `Edited ${i}` });
    });
    return db.outbox.count();
  },
  async replay(port: number) {
    await writeSetting("serverPort", port);
    return watched(() => {
      deliverOutbox();
      return whenOutboxEmpty();
    });
  },
  async emptyDatabase() {
    await Promise.all([db.tasks.clear(), db.projects.clear(), db.sessions.clear(), db.outbox.clear(), db.syncState.clear()]);
    return 0;
  },
  snapshotWatched: (port: number) => quiet(() => watched(() => pullSnapshot(port))),
  /** Only receives the snapshot's body, doing nothing with it: what the browser itself costs. */
  bodyWatched: (port: number) =>
    watched(async () => {
      const reader = (await fetch(`${serverBaseUrl(port)}/sync`)).body!.getReader();
      while (!(await reader.read()).done) await new Promise((resolve) => setTimeout(resolve, 0));
    }),
  serverSessions: (count: number, taskCount: number) => Array.from({ length: count }, (_, i) => serverSession(i + 1, (i % taskCount) + 1)),
  serverTasks: (count: number) => Array.from({ length: count }, (_, i) => serverTask(i + 1, `Server ${i + 1}`)),
};

(window as unknown as { bench: typeof bench }).bench = bench;
document.title = "ready";
