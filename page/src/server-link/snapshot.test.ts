import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { addTask, resetDatabase } from "../test/fixtures";
import { serverProject, serverSession, serverTask } from "../test/server-records";
import { taskFromServer } from "./mappings";
import { putFromServer } from "./merge";
import { pullSnapshot } from "./snapshot";

beforeEach(resetDatabase);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Only the retry delay is faked: the in-memory database schedules its own work with setImmediate.
const fakeDelays = () => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

describe("pullSnapshot", () => {
  it("stores the four lists under the server's ids and keeps local records it does not name", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const local = await addTask({ title: "local only" });
    await db.tasks.put({ ...local, id: 7, title: "to be replaced" });
    const fetch = vi.fn(async () =>
      json({
        tasks: [serverTask()],
        projects: [serverProject()],
        sessions: [serverSession(), serverSession({ id: 31, end: "" })],
        activityLogs: [{ id: 4, action: "task_created", title: "Created: x", created_at: "2026-12-01T00:00:00.000Z" }],
      }),
    );
    vi.stubGlobal("fetch", fetch);
    await pullSnapshot(4000);
    expect(fetch).toHaveBeenCalledWith("http://localhost:4000/sync");
    expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["local only", "Write the report"]);
    expect((await db.projects.get(2))?.name).toBe("Atlas");
    expect((await db.sessions.toArray()).map((s) => [s.id, s.end])).toEqual([
      [30, undefined],
      [31, undefined],
    ]);
    expect((await db.activityLogs.get(-4))?.title).toBe("Created: x");
    expect(log).toHaveBeenCalledWith("[useSync] initial sync complete");
    // The local task the server lacks is sent to it as a creation, under its own id.
    await vi.waitFor(() =>
      expect(fetch.mock.calls.map((call) => (call as unknown[]).slice(0, 2))).toContainEqual([
        "http://localhost:3456/api/tasks",
        expect.objectContaining({ method: "POST", body: expect.stringContaining(`"id":${local.id}`) }),
      ]),
    );
  });

  it("does not undo what an event changed while the snapshot was read", async () => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    let send!: (text: string) => void;
    let end!: () => void;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        send = (text) => controller.enqueue(new TextEncoder().encode(text));
        end = () => controller.close();
      },
    });
    vi.stubGlobal("fetch", async () => new Response(body));
    const pulled = pullSnapshot(3456, 1);
    send(`{"tasks":[${JSON.stringify(serverTask({ id: 1, title: "as the snapshot was taken" }))}`);
    // The tool renamed the task after the server had written it into the snapshot.
    await putFromServer("tasks", [taskFromServer(serverTask({ id: 1, title: "renamed by a tool" }))]);
    send(`,${JSON.stringify(serverTask({ id: 2 }))}]}`);
    end();
    await pulled;
    expect((await db.tasks.toArray()).map((t) => [t.id, t.title])).toEqual([
      [1, "renamed by a tool"],
      [2, "Write the report"],
    ]);
  });

  it("completes with an empty list, storing nothing", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    vi.stubGlobal("fetch", async () => json({ tasks: [] }));
    await pullSnapshot(3456);
    expect(await db.tasks.count()).toBe(0);
    expect(log).toHaveBeenCalledWith("[useSync] initial sync complete");
  });

  it("skips records that are not whole and stores the rest", async () => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.stubGlobal("fetch", async () => json({ tasks: [serverTask({ id: 1 }), serverTask({ id: null }), "junk"], projects: "nope" }));
    await pullSnapshot(3456);
    expect((await db.tasks.toArray()).map((t) => t.id)).toEqual([1]);
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("waits 1500 ms after each failed try and gives up after the fifth", async () => {
    fakeDelays();
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const fetch = vi.fn(async () => {
      throw new TypeError("connection refused");
    });
    vi.stubGlobal("fetch", fetch);
    const done = pullSnapshot(3456);
    await vi.advanceTimersByTimeAsync(0);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1499);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(2));
    for (let i = 3; i <= 5; i++) {
      await vi.advanceTimersByTimeAsync(1500);
      await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(i));
    }
    await done;
    expect(fetch).toHaveBeenCalledTimes(5);
    expect(log.mock.calls).toEqual([["[useSync] initial sync skipped — server not available"]]);
  });

  it.each([
    ["a body that is not JSON", () => new Response("<html>", { status: 200 })],
    ["a body that is a list", () => json([serverTask()])],
    ["a body that is null", () => json(null)],
  ])("retries after %s, with the delay", async (_, answer) => {
    fakeDelays();
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    const fetch = vi.fn().mockImplementationOnce(async () => answer()).mockImplementation(async () => json({ tasks: [serverTask()] }));
    vi.stubGlobal("fetch", fetch);
    const done = pullSnapshot(3456);
    await vi.advanceTimersByTimeAsync(1499);
    expect(fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(await db.tasks.count()).toBe(1);
  });

  it("retries a non-success status at once, without the delay", async () => {
    fakeDelays();
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const fetch = vi.fn(async () => json({ error: "starting" }, 503));
    vi.stubGlobal("fetch", fetch);
    const done = pullSnapshot(3456);
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(fetch).toHaveBeenCalledTimes(5);
    expect(log).toHaveBeenCalledWith("[useSync] initial sync skipped — server not available");
  });
});
