import { EventSource as NodeEventSource } from "eventsource";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { companionIdHook } from "../native/companion";
import { db } from "../store/db";
import { writeSetting } from "../store/settings";
import { startCompanionDouble, type CompanionDouble } from "../test/companion-double";
import { resetDatabase } from "../test/fixtures";
import { serverTask } from "../test/server-records";
import { checkCompanion, foreignCompanionPort, judgeStatus, resetCompanionCheck, type StatusAnswer } from "./companion-check";
import { startLiveSync } from "./live-sync";
import { pullSnapshot } from "./snapshot";
import { sendTaskUpdate } from "./write-through";

const ownId = "0123456789abcdef0123456789abcdef";
const status = (body: unknown, code = 200) => ({ status: code, body });

describe("judgeStatus", () => {
  it.each<[string, StatusAnswer, string]>([
    ["the same id", status({ server: "zandrel-mcp", listeners: 1, instance: ownId }), "ours"],
    ["another id", status({ server: "zandrel-mcp", listeners: 0, instance: "fedcba9876543210fedcba9876543210" }), "foreign"],
    ["no id (another program, an older companion)", status({ server: "zandrel-mcp", listeners: 0 }), "foreign"],
    ["a body that is no object", status("hello"), "foreign"],
    ["nothing readable", status(undefined), "foreign"],
    ["another user's companion: 403", status({ error: "only this computer's user is served" }, 403), "foreign"],
    ["our id with a refusal", status({ instance: ownId }, 403), "foreign"],
    ["no such route", status(undefined, 404), "foreign"],
    ["a failing server", status(undefined, 503), "unknown"],
    ["no answer at all", "unreachable", "unknown"],
  ])("%s: %s", (_, answer, verdict) => {
    expect(judgeStatus(ownId, answer)).toBe(verdict);
  });
});

describe("with another program on the companion's port", () => {
  let server: CompanionDouble;
  let stop: (() => void) | undefined;
  const answer = (instance: string | undefined) => (server.status = status({ server: "zandrel-mcp", listeners: 0, instance }));

  beforeEach(async () => {
    await resetDatabase();
    resetCompanionCheck();
    server = await startCompanionDouble();
    await writeSetting("serverPort", server.port);
    (globalThis as Record<string, unknown>)[companionIdHook] = ownId;
    vi.spyOn(console, "log").mockImplementation(() => undefined);
  });
  afterEach(async () => {
    stop?.();
    stop = undefined;
    delete (globalThis as Record<string, unknown>)[companionIdHook];
    await server.close();
    vi.restoreAllMocks();
  });

  it("tells ours from another program, and notes the port another program holds", async () => {
    answer("fedcba9876543210fedcba9876543210");
    expect(await checkCompanion(server.port)).toBe("foreign");
    expect(foreignCompanionPort()).toBe(server.port);
    answer(ownId);
    expect(await checkCompanion(server.port)).toBe("ours");
    expect(foreignCompanionPort()).toBeUndefined();
    const closed = server.port;
    await server.close();
    expect(await checkCompanion(closed)).toBe("unknown");
  });

  it("takes whatever answers when there is no id to compare (an ordinary browser)", async () => {
    delete (globalThis as Record<string, unknown>)[companionIdHook];
    const fetch = vi.spyOn(globalThis, "fetch");
    expect(await checkCompanion(server.port)).toBe("ours");
    expect(fetch).not.toHaveBeenCalled();
  });

  it("sends nothing to it and keeps every change; sends them once its own companion answers", async () => {
    answer(undefined);
    for (let id = 1; id <= 2; id++) await sendTaskUpdate(id, { status: "done" });
    await vi.waitFor(() => expect(foreignCompanionPort()).toBe(server.port));
    expect(server.requests).toEqual([]);
    expect(await db.outbox.count()).toBe(2);
    answer(ownId);
    // The retry a few seconds later finds it.
    const requests = await vi.waitFor(() => server.waitForRequests(2), { timeout: 15_000 });
    expect(requests.map((r) => r.path)).toEqual(["/api/tasks/1", "/api/tasks/2"]);
    expect(foreignCompanionPort()).toBeUndefined();
    await vi.waitFor(async () => expect(await db.outbox.count()).toBe(0));
  });

  it("notes a port whose stream is refused outright, and opens the stream once its own companion answers", async () => {
    let ours = false;
    const streams: number[] = [];
    const refusing = createServer((req, res) => {
      if (req.url === "/events") streams.push(Date.now());
      if (!ours) return res.writeHead(403, { "Content-Type": "application/json" }).end('{"error":"not served"}');
      if (req.url === "/api/status") return res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ instance: ownId }));
      res.writeHead(200, { "Content-Type": "text/event-stream" }).write(": open\n\n");
    });
    await new Promise<void>((r) => refusing.listen(0, "localhost", r));
    const port = (refusing.address() as AddressInfo).port;
    try {
      vi.spyOn(console, "warn").mockImplementation(() => undefined);
      stop = startLiveSync(port, { EventSourceImpl: NodeEventSource as unknown as typeof EventSource, snapshot: async () => undefined });
      await vi.waitFor(() => expect(foreignCompanionPort()).toBe(port));
      ours = true;
      await vi.waitFor(() => expect(streams.length).toBeGreaterThan(1), { timeout: 15_000 });
      await vi.waitFor(() => expect(foreignCompanionPort()).toBeUndefined());
    } finally {
      stop?.();
      stop = undefined;
      refusing.closeAllConnections();
      await new Promise((r) => refusing.close(r));
    }
  });

  it("takes no snapshot from it", async () => {
    answer("fedcba9876543210fedcba9876543210");
    server.snapshot.body = { tasks: [serverTask({ id: 1, title: "theirs" })] };
    expect(await pullSnapshot(server.port, 2, 10)).toBe(false);
    expect(server.requests).toEqual([]);
    expect(await db.tasks.count()).toBe(0);
  });

  it("applies none of its events and closes its stream; takes the snapshot and events once its own companion answers", async () => {
    answer("fedcba9876543210fedcba9876543210");
    server.snapshot.body = { tasks: [serverTask({ id: 1, title: "from the snapshot" })] };
    stop = startLiveSync(server.port, { EventSourceImpl: NodeEventSource as unknown as typeof EventSource, snapshot: (port) => pullSnapshot(port, 1) });
    await server.streamOpened();
    server.send("task_created", { payload: serverTask({ id: 2, title: "theirs" }) });
    // The stream is closed once the answer is known; what it sent meanwhile is dropped.
    await server.streamsClosed();
    expect(foreignCompanionPort()).toBe(server.port);
    answer(ownId);
    await vi.waitFor(async () => expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["from the snapshot"]), { timeout: 15_000 });
    await server.streamOpened();
    server.send("task_created", { payload: serverTask({ id: 3, title: "ours" }) });
    await vi.waitFor(async () => expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["from the snapshot", "ours"]));
    expect(foreignCompanionPort()).toBeUndefined();
  });
});
