import { EventSource as NodeEventSource } from "eventsource";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { startCompanionDouble, type CompanionDouble } from "../test/companion-double";
import { resetDatabase } from "../test/fixtures";
import { serverTask } from "../test/server-records";
import { startLiveSync } from "./live-sync";

let server: CompanionDouble;
let stop: (() => void) | undefined;

beforeEach(async () => {
  await resetDatabase();
  server = await startCompanionDouble();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(async () => {
  stop?.();
  stop = undefined;
  await server.close();
  vi.restoreAllMocks();
});

const EventSourceImpl = NodeEventSource as unknown as typeof EventSource;

describe("LiveSync against a companion server", () => {
  it("pulls the snapshot and applies streamed events in the order they arrive", async () => {
    server.snapshot.body = { tasks: [serverTask({ id: 1, title: "from the snapshot" })] };
    stop = startLiveSync(server.port, { EventSourceImpl });
    await server.streamOpened();
    server.send("connected", { payload: null });
    server.send("task_created", { payload: serverTask({ id: 2, title: "created" }) });
    server.send("task_updated", { payload: serverTask({ id: 2, title: "renamed" }) });
    server.send("task_updated", "{not json");
    server.send("task_deleted", { payload: { id: 3 } });
    await vi.waitFor(async () => expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["from the snapshot", "renamed"]), {
      timeout: 3000,
    });
    expect(server.requests.map((r) => `${r.method} ${r.path}`)).toEqual(["GET /sync"]);
    expect(console.log).toHaveBeenCalledWith("[useSync] SSE connected to", `http://localhost:${server.port}/events`);
  });

  it("asks for the snapshot only once the stream is open, so nothing made meanwhile falls between them", async () => {
    let streamOpen = false;
    void server.streamOpened().then(() => (streamOpen = true));
    const asked: boolean[] = [];
    stop = startLiveSync(server.port, { EventSourceImpl, snapshot: async () => void asked.push(streamOpen) });
    await vi.waitFor(() => expect(asked).toEqual([true]));
  });

  it("warns with the stream's state when the stream fails, and stops on a failure status", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const refusing = createServer((_, res) => res.writeHead(500).end());
    await new Promise<void>((r) => refusing.listen(0, "localhost", r));
    try {
      stop = startLiveSync((refusing.address() as AddressInfo).port, { EventSourceImpl, snapshot: async () => undefined });
      await vi.waitFor(() => expect(warn).toHaveBeenCalledWith("[useSync] SSE error — readyState:", "CLOSED"));
    } finally {
      await new Promise((r) => refusing.close(r));
    }
  });

  it("closes the stream on tear-down; later events change nothing", async () => {
    stop = startLiveSync(server.port, { EventSourceImpl, snapshot: async () => undefined });
    await server.streamOpened();
    stop();
    stop = undefined;
    server.send("task_created", { payload: serverTask({ id: 9 }) });
    await new Promise((r) => setTimeout(r, 200));
    expect(await db.tasks.count()).toBe(0);
  });
});
