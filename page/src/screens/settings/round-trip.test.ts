// What Zandrel writes, Zandrel reads back: random histories of everything a user, the terminal and
// the companion's events do, exported with the real export and imported into an empty database
// with the real import, give back every record. ROUND_TRIP_SEED=N repeats one history.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { settingRules, writeSetting, type SettingKey, type SettingRule } from "../../store/settings";
import { dataFileText, readAllData } from "../../store/data-file";
import { checkDataFile } from "../../store/data-file-check";
import { db } from "../../store/db";
import type { Stored, Task, TaskStatus } from "../../store/types";
import { resetDatabase } from "../../test/fixtures";
import { serverProject, serverTask } from "../../test/server-records";

vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() }, undoToast: vi.fn() }));
vi.mock("../../frame/sound/cues", async (original) => Object.fromEntries(Object.keys(await original()).map((name) => [name, vi.fn()])));
const { createTask } = await import("../tasks/create-task");
const { deleteTask } = await import("../tasks/task-actions");
const { saveDependencies } = await import("../tasks/task-edits");
const { createProject, deleteProject } = await import("../projects/project-actions");
const { removeTask } = await import("../../terminal/writes");
const { startTask, pauseTask, stopTask } = await import("../../engine/time-tracking");
const { applyEvent } = await import("../../server-link/events");
const { replaceWithData } = await import("./data-safety");

beforeEach(() => {
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("offline"))));
  // The sync's lines about each event.
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** mulberry32: small, seeded, the same on every engine. */
function randomFrom(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n: number) => Math.floor(next() * n);
  const pick = <T>(items: readonly T[]): T => items[below(items.length)]!;
  return { next, below, pick };
}
type Random = ReturnType<typeof randomFrom>;

// Characters that have tripped files before: quotes, escapes, line breaks, astral and blank ones.
const alphabet = ["a", "Z", "7", " ", '"', "\\", "\n", "\t", "é", "😀", "\u2028", "\u00a0", "{", "]", "'", "<b>"];
const someText = (r: Random, most = 12) => Array.from({ length: r.below(most) + 1 }, () => r.pick(alphabet)).join("");
/** A title or name the companion takes: not blank by its rule (spaces, tabs and line breaks). */
const someName = (r: Random) => {
  const text = someText(r);
  return /[^ \t\r\n]/.test(text) ? text : `${text}a`;
};
const hex = (r: Random) => `#${Array.from({ length: 6 }, () => r.pick([..."0123456789abcdefABCDEF"])).join("")}`;

/** A value the setting's rule allows, as the screens and the companion's events store them. */
function settingValue(r: Random, rule: SettingRule): unknown {
  switch (rule.type) {
    case "text":
      return someText(r);
    case "flag":
      return r.next() < 0.5;
    case "number": {
      const [min, max] = [rule.min ?? -1000, rule.max ?? 1000];
      const value = min + r.next() * (max - min);
      return rule.whole ? Math.round(value) : r.pick([Math.round(value), value]);
    }
    case "choice":
      return r.pick(rule.values);
    case "texts":
      return Array.from({ length: r.below(4) }, () => someText(r));
    case "colours":
      return Object.fromEntries(rule.keys.map((key) => [key, hex(r)]));
  }
}

const statuses: TaskStatus[] = ["not_started", "in_progress", "paused", "blocked"];
const event = (name: Parameters<typeof applyEvent>[0], payload: unknown) => applyEvent(name, JSON.stringify({ payload }), { address: "test" });

/** One random step; `log` names it, for the message of a failure. */
async function step(r: Random, log: string[]): Promise<void> {
  const tasks = (await db.tasks.toArray()) as Stored<Task>[];
  const projects = await db.projects.toArray();
  const task = tasks.length ? r.pick(tasks) : undefined;
  const choice = r.below(14);
  if (choice <= 2 || !task) {
    const dependencies = tasks.filter(() => r.next() < 0.3).map((t) => t.id);
    const projectId = projects.length && r.next() < 0.5 ? r.pick(projects).id : undefined;
    const title = someText(r);
    log.push(`create ${JSON.stringify(title)} on ${dependencies}`);
    await createTask({ title, description: r.next() < 0.5 ? someText(r, 40) : "", status: r.pick(statuses), dependencies, priority: "high", estimate: r.pick(["", "0", "90", "1.5"]), projectId });
  } else if (choice === 3) {
    const id = Math.max(0, ...tasks.map((t) => t.id)) + 1 + r.below(50);
    log.push(`task_created ${id}`);
    await event("task_created", serverTask({ id, title: someName(r), project_id: projects.length ? r.pick(projects).id : null, dependencies: tasks.length ? [r.pick(tasks).id] : [] }));
  } else if (choice === 4) {
    const next = [...new Set([...task.dependencies, r.pick(tasks).id])];
    log.push(`dependencies of ${task.id}: ${next}`);
    await saveDependencies(task, tasks, next);
  } else if (choice === 5) {
    log.push(`delete ${task.id} from its card`);
    await deleteTask(task);
  } else if (choice === 6) {
    log.push(`delete ${task.id} in the terminal`);
    await removeTask(task.id);
  } else if (choice === 7) {
    log.push(`task_deleted ${task.id}`);
    await event("task_deleted", { id: task.id });
  } else if (choice === 8) {
    const open = await db.sessions.where("taskId").equals(task.id).filter((s) => !s.end).count();
    log.push(`timer of ${task.id}: ${open ? "pause or stop" : "start"}`);
    if (!open && task.status !== "done") await startTask(task).catch(() => undefined);
    else if (open) await (r.next() < 0.5 ? pauseTask(task) : stopTask(task, r.pick(["done", "partial_done"] as const)));
  } else if (choice === 9) {
    const key = r.pick(Object.keys(settingRules) as SettingKey[]);
    log.push(`setting ${key}`);
    const value = settingValue(r, settingRules[key]);
    await (r.next() < 0.5 ? writeSetting(key, value) : event("settings_saved", { key, value }));
  } else if (choice === 10) {
    log.push("a setting of another version");
    await writeSetting("fromAnotherVersion", { nested: [someText(r), 1.5, null] });
  } else if (choice === 11) {
    log.push("create a project");
    await createProject({ name: someText(r) || "P", description: someText(r), color: hex(r).toLowerCase(), type: "project_idea" });
  } else if (choice === 12 && projects.length) {
    const project = r.pick(projects);
    log.push(`delete project ${project.id}`);
    await (r.next() < 0.5 ? deleteProject(project as Stored<typeof project>) : event("project_deleted", { id: project.id }));
  } else if (choice === 13) {
    const id = Math.max(0, ...projects.map((p) => p.id!)) + 1;
    log.push(`project_created ${id}`);
    await event("project_created", serverProject({ id, name: someName(r) }));
  }
}

/** Lets the feedback that actions write without waiting (activity, notifications) finish first. */
const settled = () => db.transaction("rw", [db.activityLogs, db.notifications, db.settings], () => undefined);

const runs = 25;
const steps = 35;
const fixedSeed = Number(process.env.ROUND_TRIP_SEED) || undefined;

it(`brings back every record of ${fixedSeed ? `history ${fixedSeed}` : `${runs} random histories`} through export and import`, async () => {
  const firstSeed = fixedSeed ?? (Date.now() % 1_000_000) * 1000;
  for (let run = 0; run < (fixedSeed ? 1 : runs); run++) {
    const seed = firstSeed + run;
    const log: string[] = [];
    try {
      await resetDatabase();
      const r = randomFrom(seed);
      for (let i = 0; i < steps; i++) await step(r, log);
      await settled();
      const before = await readAllData();
      const check = checkDataFile(dataFileText(before));
      if (!check.ok) throw new Error(`the export was refused: ${check.message}`);
      await resetDatabase();
      await replaceWithData(check.data);
      expect(await readAllData()).toEqual(before);
    } catch (error) {
      throw new Error(`history ${seed} (ROUND_TRIP_SEED=${seed}) failed after: ${log.join("; ")}\n${error instanceof Error ? error.message : String(error)}`, { cause: error });
    }
  }
}, 300_000);
