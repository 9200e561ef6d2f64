// Random interleavings of the window's changes, tools' changes through REST, companion restarts and
// window restarts, against the real zandrel-mcp and the page's own sync code (over an in-memory
// IndexedDB). Afterwards both sides hold the same records under the same ids, and every task that
// was created and not deleted is there.
import "fake-indexeddb/auto";
import { EventSource as NodeEventSource } from "eventsource";
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { canTransition } from "../../page/src/engine/status";
import { whenOutboxEmpty, resetDelivery } from "../../page/src/server-link/delivery";
import { startLiveSync } from "../../page/src/server-link/live-sync";
import { clearAllData, forgetClears, replaceAllData } from "../../page/src/server-link/clearing";
import { forgetLocalChanges } from "../../page/src/server-link/outbox";
import { clearDataPath } from "../../page/src/server-link/write-through";
import { db } from "../../page/src/store/db";
import { TaskMoved } from "../../page/src/store/queries";
import { writeSetting } from "../../page/src/store/settings";
import type { Stored, Task, TaskStatus } from "../../page/src/store/types";
import { startCompanion, type Companion } from "../support/companion";
import { waitUntil } from "../support/processes";

vi.mock("../../page/src/frame/toast", () => ({ toast: { success() {}, info() {}, error() {}, plain() {} }, undoToast() {} }));
vi.mock("../../page/src/frame/sound/cues", async (original) =>
  Object.fromEntries(Object.keys(await original()).map((name) => [name, () => undefined])),
);
const { createTask } = await import("../../page/src/screens/tasks/create-task");
const { chooseStatus, deleteTask, pauseTimerFromCard, startTimerFromCard } = await import("../../page/src/screens/tasks/task-actions");
const { saveTitle } = await import("../../page/src/screens/tasks/task-edits");

const statuses: TaskStatus[] = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"];

type Step =
  | { kind: "windowCreate" }
  | { kind: "windowRename"; pick: number }
  | { kind: "windowStatus"; pick: number; status: TaskStatus }
  | { kind: "windowTimer"; pick: number }
  | { kind: "windowDelete"; pick: number }
  | { kind: "windowClear" }
  | { kind: "windowReplace" }
  | { kind: "toolCreate" }
  | { kind: "toolRename"; pick: number }
  | { kind: "toolTimer"; pick: number }
  | { kind: "toolDelete"; pick: number }
  | { kind: "companionRestart" }
  | { kind: "windowRestart" };

const pick = fc.nat(1000);
const step: fc.Arbitrary<Step> = fc.oneof(
  { arbitrary: fc.constant({ kind: "windowCreate" as const }), weight: 4 },
  { arbitrary: pick.map((p) => ({ kind: "windowRename" as const, pick: p })), weight: 2 },
  { arbitrary: fc.record({ pick, status: fc.constantFrom(...statuses) }).map((r) => ({ kind: "windowStatus" as const, ...r })), weight: 2 },
  { arbitrary: pick.map((p) => ({ kind: "windowTimer" as const, pick: p })), weight: 2 },
  { arbitrary: pick.map((p) => ({ kind: "windowDelete" as const, pick: p })), weight: 1 },
  { arbitrary: fc.constant({ kind: "windowClear" as const }), weight: 1 },
  { arbitrary: fc.constant({ kind: "windowReplace" as const }), weight: 1 },
  { arbitrary: fc.constant({ kind: "toolCreate" as const }), weight: 4 },
  { arbitrary: pick.map((p) => ({ kind: "toolRename" as const, pick: p })), weight: 2 },
  { arbitrary: pick.map((p) => ({ kind: "toolTimer" as const, pick: p })), weight: 2 },
  { arbitrary: pick.map((p) => ({ kind: "toolDelete" as const, pick: p })), weight: 1 },
  { arbitrary: fc.constant({ kind: "companionRestart" as const }), weight: 1 },
  { arbitrary: fc.constant({ kind: "windowRestart" as const }), weight: 1 },
);

let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterAll(() => companion?.dispose());

// Tools call without an Origin; the page's requests carry the window's own, as in the real window,
// so the companion does not announce the window's changes back to it.
const toolFetch = globalThis.fetch;
globalThis.fetch = (input, init = {}) => toolFetch(input, { ...init, headers: { ...(init.headers as object), Origin: "zandrel://localhost" } });

const api = async (method: string, path: string, body?: unknown) => {
  const response = await toolFetch(`${companion.base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> & Record<string, unknown>[] };
};

/** A window: the page's live sync over the shared database; a restart is a fresh page over the same data. */
function openWindow() {
  forgetLocalChanges();
  forgetClears();
  resetDelivery();
  return startLiveSync(companion.port, { EventSourceImpl: NodeEventSource as unknown as typeof EventSource });
}

const chosen = <T>(list: T[], n: number) => (list.length ? list[n % list.length] : undefined);
const localTasks = async () => (await db.tasks.toArray()) as Stored<Task>[];

/** Both sides' tasks and sessions, as comparable text. */
async function sides() {
  const server = (await api("GET", "/sync")).body as unknown as {
    tasks: { id: number; title: string; status: string }[];
    sessions: { id: number; task_id: number; end: string | null }[];
  };
  const local = {
    tasks: (await db.tasks.toArray()).map((t) => `${t.id} ${t.title} ${t.status}`).sort(),
    sessions: (await db.sessions.toArray()).map((s) => `${s.id} ${s.taskId} ${s.end ? "closed" : "open"}`).sort(),
  };
  const remote = {
    tasks: server.tasks.map((t) => `${t.id} ${t.title} ${t.status}`).sort(),
    sessions: server.sessions.map((s) => `${s.id} ${s.task_id} ${s.end ? "closed" : "open"}`).sort(),
  };
  return { local, remote };
}

async function run(steps: Step[]) {
  await api("POST", "/api/clear-data");
  await db.delete();
  await db.open();
  await writeSetting("serverPort", companion.port);
  let close = openWindow();
  let made = 0;
  const trace: string[] = [];
  const alive = new Set<string>();
  /** Tools' tasks made while a clear of the window was on its way: that clear may yet remove them. */
  const maybeCleared = new Set<string>();
  const clearOnItsWay = async () => (await db.outbox.filter((e) => e.path === clearDataPath).count()) > 0;
  /** Task names are unique; a rename appends a mark, so the name is what a task starts with. */
  const nameOf = (title: string) => title.replace(/\*+$/, "");
  try {
    let acted = "";
    const perform = async (s: Step) => {
      acted = "";
      switch (s.kind) {
        case "windowCreate": {
          const title = `w${++made}`;
          await createTask({ title, description: "", status: "not_started", dependencies: [], priority: "medium", estimate: "" });
          alive.add(title);
          break;
        }
        case "windowRename": {
          const task = chosen(await localTasks(), s.pick);
          if (task) acted = `${task.id}:${task.title}`;
          if (task) await saveTitle(task, `${task.title}*`);
          break;
        }
        case "windowStatus": {
          const task = chosen(await localTasks(), s.pick);
          if (task && canTransition(task.status, s.status)) await chooseStatus(task, s.status);
          break;
        }
        case "windowTimer": {
          const task = chosen(await localTasks(), s.pick);
          if (!task) break;
          const open = (await db.sessions.where("taskId").equals(task.id).toArray()).some((x) => !x.end);
          if (open) await pauseTimerFromCard(task);
          else if (task.status === "in_progress" || canTransition(task.status, "in_progress")) await startTimerFromCard(task);
          break;
        }
        case "windowDelete": {
          const task = chosen(await localTasks(), s.pick);
          if (task) {
            acted = `${task.id}:${task.title}`;
            await deleteTask(task);
            alive.delete(nameOf(task.title));
          }
          break;
        }
        case "windowClear":
          await clearAllData();
          alive.clear();
          break;
        case "windowReplace": {
          const titles = [`s${++made}`, `s${++made}`];
          await replaceAllData(async () => {
            const at = new Date();
            const ids = await db.tasks.bulkAdd(
              titles.map((title) => ({ title, status: "in_progress" as const, priority: "low" as const, dependencies: [], createdAt: at, updatedAt: at })),
              { allKeys: true },
            );
            await db.sessions.add({ taskId: ids[0]!, start: at });
          });
          alive.clear();
          titles.forEach((title) => alive.add(title));
          break;
        }
        case "toolCreate": {
          const title = `t${++made}`;
          if ((await api("POST", "/api/tasks", { title }).catch(() => undefined))?.status === 201) {
            alive.add(title);
            if (await clearOnItsWay()) maybeCleared.add(title);
          }
          break;
        }
        case "toolRename":
        case "toolTimer":
        case "toolDelete": {
          const listed = await api("GET", "/api/tasks").catch(() => undefined);
          const task = chosen((listed?.body ?? []) as unknown as { id: number; title: string }[], s.pick);
          if (!task) break;
          acted = `${task.id}:${task.title}`;
          if (s.kind === "toolRename") await api("PATCH", `/api/tasks/${task.id}`, { title: `${task.title}*` });
          if (s.kind === "toolTimer") (await api("POST", `/api/tasks/${task.id}/start`)).status === 409 && (await api("POST", `/api/tasks/${task.id}/pause`));
          if (s.kind === "toolDelete" && (await api("DELETE", `/api/tasks/${task.id}`)).status === 200) alive.delete(nameOf(task.title));
          break;
        }
        case "companionRestart":
          await companion.restart();
          break;
        case "windowRestart":
          close();
          close = openWindow();
          break;
      }
    };
    for (const s of steps) {
      // A window edit of a task that the sync has just moved to another id is refused; that is fine.
      await perform(s).catch((error: unknown) => {
        if (!(error instanceof TaskMoved)) throw error;
      });
      trace.push(`${s.kind} ${acted}`);
    }
    // Settle: a last window start merges the snapshot once everything of ours has reached the server.
    close();
    await whenOutboxEmpty();
    close = openWindow();
    await waitUntil(async () => {
      await whenOutboxEmpty();
      const { local, remote } = await sides();
      return JSON.stringify(local) === JSON.stringify(remote) || undefined;
    }, "both sides to agree", 30_000).catch(() => undefined);
    const { local, remote } = await sides();
    if (process.env.SYNC_PROPERTY_TRACE) process.stderr.write(`RUN ${trace.join(" | ")}\nEND ${JSON.stringify({ local, remote })}\n`);
    expect(local).toEqual(remote);
    const names = new Set(remote.tasks.map((t) => nameOf(t.split(" ")[1]!)));
    const lost = [...alive].filter((n) => !names.has(n) && !maybeCleared.has(n));
    expect({ lost, back: [...names].filter((n) => !alive.has(n)) }).toEqual({ lost: [], back: [] });
  } finally {
    close();
  }
}

describe("the window and the companion under random interleavings", () => {
  it("end with the same records under the same ids, and lose none", async () => {
    // The suite runs the same interleavings each time; `make sync-property` draws new ones.
    const seed = Number(process.env.SYNC_PROPERTY_SEED ?? (process.env.SYNC_PROPERTY ? Date.now() % 2 ** 31 : 20_261_215));
    try {
      await fc.assert(fc.asyncProperty(fc.array(step, { minLength: 5, maxLength: 30 }), run), { seed, numRuns: 12, endOnFailure: process.env.SYNC_PROPERTY_SHRINK === undefined });
    } catch (error) {
      throw new Error(`sync property failed; repeat with SYNC_PROPERTY_SEED=${seed}\n${String(error)}`);
    }
  }, 600_000);
});
