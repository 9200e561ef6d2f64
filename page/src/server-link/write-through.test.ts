import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { writeSetting } from "../store/settings";
import { startCompanionDouble, type CompanionDouble } from "../test/companion-double";
import { resetDatabase } from "../test/fixtures";
import { db } from "../store/db";
import { serverBaseUrl, validPort } from "./base";
import { deliverOutbox, resetDelivery } from "./delivery";
import {
  sendClearData,
  sendProjectDeletion,
  sendProjectUpdate,
  sendSessionCreation,
  sendSessionUpdate,
  sendTaskDeletion,
  sendTaskUpdate,
} from "./write-through";

let server: CompanionDouble;

beforeAll(async () => {
  server = await startCompanionDouble();
});
afterAll(() => server.close());
beforeEach(async () => {
  resetDelivery();
  await resetDatabase();
  await writeSetting("serverPort", server.port);
  server.requests.length = 0;
});

const due = new Date("2026-12-24T17:30:00.123Z");

describe("write-through requests", () => {
  it.each([
    ["status", () => sendTaskUpdate(7, { status: "partial_done" }), "PATCH", "/api/tasks/7", { status: "partial_done" }],
    ["title", () => sendTaskUpdate(7, { title: "Ship it" }), "PATCH", "/api/tasks/7", { title: "Ship it" }],
    ["unlinking", () => sendTaskUpdate(7, { projectId: null }), "PATCH", "/api/tasks/7", { projectId: null }],
    ["a due date", () => sendTaskUpdate(7, { dueDate: due }), "PATCH", "/api/tasks/7", { dueDate: "2026-12-24T17:30:00.123Z" }],
    ["a cleared due date", () => sendTaskUpdate(7, { dueDate: null }), "PATCH", "/api/tasks/7", { dueDate: null }],
    ["a cleared estimate", () => sendTaskUpdate(7, { estimatedTime: null }), "PATCH", "/api/tasks/7", { estimatedTime: null }],
    [
      "links",
      () => sendTaskUpdate(7, { links: [{ label: "Docs", url: "https://docs.test" }] }),
      "PATCH",
      "/api/tasks/7",
      { links: [{ label: "Docs", url: "https://docs.test" }] },
    ],
    ["task deletion", () => sendTaskDeletion(7), "DELETE", "/api/tasks/7", undefined],
    [
      "a project with an empty description",
      () => sendProjectUpdate(3, { name: "  Atlas ", description: "   ", color: "#de8eff", type: "project_idea" }),
      "PATCH",
      "/api/projects/3",
      { name: "Atlas", description: null, color: "#de8eff", type: "project_idea" },
    ],
    [
      "a project with a description",
      () => sendProjectUpdate(3, { name: "Atlas", description: " notes ", color: "#de8eff", type: "active_project" }),
      "PATCH",
      "/api/projects/3",
      { name: "Atlas", description: "notes", color: "#de8eff", type: "active_project" },
    ],
    ["project deletion", () => sendProjectDeletion(3), "DELETE", "/api/projects/3", undefined],
    [
      "a new session, with its local id",
      () => sendSessionCreation({ id: 12, taskId: 7, start: due }),
      "POST",
      "/api/sessions",
      { id: 12, taskId: 7, start: "2026-12-24T17:30:00.123Z" },
    ],
    ["a closed session", () => sendSessionUpdate(12, { end: due }), "PATCH", "/api/sessions/12", { end: "2026-12-24T17:30:00.123Z" }],
    ["clearing all data, naming its origin", () => sendClearData("w-1"), "POST", "/api/clear-data", { origin: "w-1" }],
  ])("sends %s", async (_, send, method, path, body) => {
    send();
    const [request] = await server.waitForRequests(1);
    expect(request).toEqual({
      method,
      path,
      body,
      contentType: body === undefined ? undefined : "application/json",
    });
  });

  it("issues requests in the order the page sent them (the network may deliver them otherwise)", async () => {
    const fetch = vi.fn(async () => new Response(null));
    vi.stubGlobal("fetch", fetch);
    try {
      for (let id = 1; id <= 20; id++) sendTaskUpdate(id, { status: "done" });
      await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(20));
      expect(fetch.mock.calls.map((call) => new URL(String((call as unknown[])[0])).pathname)).toEqual(
        Array.from({ length: 20 }, (_, i) => `/api/tasks/${i + 1}`),
      );
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("goes to the port the setting names at the moment of sending", async () => {
    const fetch = vi.fn(async () => new Response(null));
    vi.stubGlobal("fetch", fetch);
    try {
      await writeSetting("serverPort", 4000);
      sendTaskUpdate(5, { status: "done" });
      await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
      expect(fetch.mock.calls[0]).toEqual([
        "http://localhost:4000/api/tasks/5",
        { method: "PATCH", headers: { "Content-Type": "application/json" }, body: '{"status":"done"}' },
      ]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("keeps changes while the server is out of reach, then delivers them in order, once each", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const unreachable = vi.fn(() => Promise.reject(new TypeError("network down")));
      vi.stubGlobal("fetch", unreachable);
      for (let id = 1; id <= 3; id++) await sendTaskUpdate(id, { status: "done" });
      // Delivery has tried and found no server: every change is still kept.
      await vi.waitFor(() => expect(unreachable).toHaveBeenCalled());
      expect(await db.outbox.count()).toBe(3);
      vi.unstubAllGlobals();
      deliverOutbox();
      const requests = await server.waitForRequests(3);
      expect(requests.map((r) => r.path)).toEqual(["/api/tasks/1", "/api/tasks/2", "/api/tasks/3"]);
      await vi.waitFor(async () => expect(await db.outbox.count()).toBe(0));
      expect(server.requests).toHaveLength(3);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
      vi.unstubAllGlobals();
    }
  });

  it.each([
    [4000, 4000],
    [70_000, 3456],
    [0, 3456],
    ["3456", 3456],
    [12.5, 3456],
  ])("takes the stored port %j as %i", (stored, port) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(validPort(stored)).toBe(port);
  });

  it("builds the base address from the port", () => {
    expect(serverBaseUrl(3456)).toBe("http://localhost:3456");
  });
});
