import { execFileSync, spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listen, startCompanion, type Companion } from "../support/companion";
import { companionProgram } from "../support/paths";

let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion();
});
afterAll(() => companion?.dispose());

const json = (method: string, path: string, body?: unknown, headers: Record<string, string> = {}) =>
  fetch(`${companion.base}${path}`, {
    method,
    headers: { "Content-Type": "application/json", ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });

describe("zandrel-mcp over HTTP", () => {
  it("announces every change of the tools' API on /events as {payload}", async () => {
    const stream = listen(`${companion.base}/events`);
    const response = await stream.opened;
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toContain("text/event-stream");
    await expect.poll(() => stream.events.map((e) => e.name)).toEqual(["connected"]);

    const task = await (await json("POST", "/api/tasks", { title: "From a tool", tags: ["cli"] })).json();
    await json("POST", `/api/tasks/${task.id}/start`);
    await json("PATCH", `/api/tasks/${task.id}`, { status: "done" });
    await json("POST", "/api/projects", { name: "Tools" });
    await json("PUT", "/api/settings/notificationInterval", { value: 5 });
    await json("POST", "/api/notifications/read-all");
    await expect
      .poll(() => stream.events.map((e) => e.name))
      .toEqual(["connected", "task_created", "timer_started", "task_completed", "project_created", "settings_saved", "notifications_all_read"]);
    expect(stream.events[1]!.data).toEqual({ payload: expect.objectContaining({ id: task.id, title: "From a tool", tags: ["cli"], status: "not_started" }) });
    expect(stream.events[5]!.data).toEqual({ payload: { key: "notificationInterval", value: 5 } });
    stream.close();
  });

  it("answers CORS only for the window's origin and refuses changes named by any other", async () => {
    const preflight = await fetch(`${companion.base}/api/tasks/1`, {
      method: "OPTIONS",
      headers: { Origin: "zandrel://localhost", "Access-Control-Request-Method": "PATCH", "Access-Control-Request-Headers": "content-type" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-origin")).toBe("zandrel://localhost");
    expect(preflight.headers.get("access-control-allow-methods")).toContain("PATCH");

    const foreignPreflight = await fetch(`${companion.base}/api/tasks/1`, { method: "OPTIONS", headers: { Origin: "https://evil.test" } });
    expect(foreignPreflight.headers.get("access-control-allow-origin")).toBeNull();

    const before = await (await json("GET", "/sync")).json();
    const refused = await json("POST", "/api/clear-data", undefined, { Origin: "https://evil.test" });
    expect(refused.status).toBe(403);
    expect((await refused.json()).error).toContain("https://evil.test");
    expect(await (await json("GET", "/sync")).json()).toEqual(before);
  });

  it("also serves the origin named by ZANDREL_ALLOW_ORIGIN (the development page)", async () => {
    const development = await startCompanion([], { ZANDREL_ALLOW_ORIGIN: "http://localhost:5173" });
    try {
      const allowOrigin = async (origin: string) =>
        (await fetch(`${development.base}/api/tasks`, { method: "OPTIONS", headers: { Origin: origin } })).headers.get("access-control-allow-origin");
      expect(await allowOrigin("http://localhost:5173")).toBe("http://localhost:5173");
      expect(await allowOrigin("zandrel://localhost")).toBe("zandrel://localhost");
      expect(await allowOrigin("http://localhost:5174")).toBeNull();
    } finally {
      await development.dispose();
    }
  });

  it("refuses requests whose Host is not a loopback name", () => {
    // fetch may not set Host; curl can.
    const status = execFileSync("curl", ["-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Host: evil.test", `${companion.base}/sync`], {
      encoding: "utf8",
    });
    expect(status).toBe("403");
  });

  it("stores the window's writes under its ids without announcing them back to it", async () => {
    const stream = listen(`${companion.base}/events`, { Origin: "zandrel://localhost" });
    await stream.opened;
    const task = await (await json("POST", "/api/tasks", { title: "Window task" })).json();
    const page = { Origin: "zandrel://localhost" };
    expect((await json("POST", "/api/sessions", { id: 900, taskId: task.id, start: "2026-12-15T08:00:00.000Z" }, page)).status).toBe(201);
    expect((await json("PATCH", "/api/sessions/900", { end: "2026-12-15T09:00:00.000Z" }, page)).status).toBe(200);
    expect((await json("PATCH", `/api/tasks/${task.id}`, { projectId: null, estimatedTime: null }, page)).status).toBe(200);
    const sync = await (await json("GET", "/sync")).json();
    expect(sync.sessions).toContainEqual({ id: 900, task_id: task.id, start: "2026-12-15T08:00:00.000Z", end: "2026-12-15T09:00:00.000Z" });
    await new Promise((r) => setTimeout(r, 300));
    expect(stream.events.map((e) => e.name)).toEqual(["connected", "task_created"]);
    stream.close();
  });

  it("gives malformed bodies and unknown routes a clear error and changes nothing", async () => {
    const before = await (await json("GET", "/sync")).json();
    for (const [method, path, body] of [
      ["POST", "/api/tasks", "{"],
      ["POST", "/api/tasks", JSON.stringify({ title: "x", status: "finished" })],
      ["PATCH", "/api/tasks/99999", JSON.stringify({ status: "done" })],
      ["GET", "/api/unknown", undefined],
    ] as const) {
      const response = await fetch(`${companion.base}${path}`, { method, body });
      expect(response.status, `${method} ${path}`).toBeGreaterThanOrEqual(400);
      expect(response.status).toBeLessThan(500);
      expect((await response.json()).error).toEqual(expect.any(String));
    }
    expect(await (await json("GET", "/sync")).json()).toEqual(before);
  });

  it("keeps its data across a restart, and numbers new records above every id seen", async () => {
    await json("POST", "/api/sessions", { id: 5000, taskId: 1, start: "2026-12-15T08:00:00.000Z" });
    await companion.restart();
    const sync = await (await json("GET", "/sync")).json();
    expect(sync.tasks.map((t: { title: string }) => t.title)).toContain("From a tool");
    const task = await (await json("POST", "/api/tasks", { title: "After" })).json();
    await json("POST", `/api/tasks/${task.id}/start`);
    const sessions = (await (await json("GET", "/api/sessions")).json()) as { id: number }[];
    expect(Math.max(...sessions.map((s) => s.id))).toBe(5001);
  });

  it("ends with a message when its port is in use, and explains itself with --help", () => {
    const taken = spawnSync(companionProgram, ["--http-only", "--port", String(companion.port)], { encoding: "utf8", env: { ...process.env, XDG_DATA_HOME: companion.dataHome } });
    expect(taken.status).toBe(1);
    expect(taken.stderr).toContain(`cannot listen on 127.0.0.1:${companion.port}`);

    const help = spawnSync(companionProgram, ["--help"], { encoding: "utf8" });
    expect(help.status).toBe(0);
    for (const text of ["--http-only", "--port", "/events", "/sync", "DNS", "Origin", "POST   /api/tasks/ID/start"]) expect(help.stdout).toContain(text);
  });
});
