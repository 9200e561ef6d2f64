import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listen, startCompanion, type Companion } from "../support/companion";
import { StdioClient } from "../support/mcp-client";
import { companionProgram } from "../support/paths";
import { freePort, startProgram, waitUntil } from "../support/processes";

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
    // A tool's change after them: events keep their order, so any event of the window's writes would come before its.
    await json("POST", "/api/activity", { action: "marker", title: "after the window's writes" });
    await expect.poll(() => stream.events.length).toBe(3);
    expect(stream.events.map((e) => e.name)).toEqual(["connected", "task_created", "activity_logged"]);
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

  it("announces corrected and deleted sessions, and refuses an overlap within a task with a sentence", async () => {
    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    const task = await (await json("POST", "/api/tasks", { title: "Timed" })).json();
    const session = async (start: string, end: string) => (await (await json("POST", "/api/sessions", { taskId: task.id, start, end })).json()) as { id: number };
    const early = await session("2026-12-15T08:00:00.000Z", "2026-12-15T09:00:00.000Z");
    const late = await session("2026-12-15T10:00:00.000Z", "2026-12-15T11:00:00.000Z");

    const refused = await json("PATCH", `/api/sessions/${early.id}`, { end: "2026-12-15T10:30:00.000Z" });
    expect(refused.status).toBe(409);
    expect(await refused.json()).toEqual({
      error: `that time overlaps session ${late.id} of task ${task.id} (2026-12-15T10:00:00.000Z to 2026-12-15T11:00:00.000Z); choose a time outside it`,
    });
    expect((await json("PATCH", `/api/sessions/${early.id}`, { start: "2026-12-15T07:30:00.000Z" })).status).toBe(200);
    expect((await json("DELETE", `/api/sessions/${late.id}`)).status).toBe(200);

    const names = ["connected", "task_created", "timer_started", "timer_started", "session_updated", "session_deleted"];
    await expect.poll(() => stream.events.map((e) => e.name)).toEqual(names);
    expect(stream.events[4]!.data).toEqual({ payload: { id: early.id, task_id: task.id, start: "2026-12-15T07:30:00.000Z", end: "2026-12-15T09:00:00.000Z" } });
    expect(stream.events[5]!.data).toEqual({ payload: { id: late.id } });
    stream.close();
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

const openDescriptors = (pid: number) => readdirSync(`/proc/${pid}/fd`).length;
const residentKiB = (pid: number) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))![1]);

/** Sends raw HTTP on a connection of its own; resolves with the answer's status line once it arrives. */
function rawRequest(port: number, head: string, body = ""): Promise<string> {
  return new Promise((resolve, reject) => {
    const socket = connect(port, "127.0.0.1", () => socket.write(head + body));
    let answer = "";
    socket.on("data", (chunk) => {
      answer += chunk.toString();
      if (answer.includes("\r\n")) {
        resolve(answer.slice(0, answer.indexOf("\r\n")));
        // The client leaves, as curl does when it exits.
        socket.end();
      }
    });
    socket.on("error", reject);
  });
}

describe("zandrel-mcp under load and hostile input", () => {
  it("closes every connection once it has answered, so descriptors do not pile up", async () => {
    const before = openDescriptors(companion.pid);
    for (let i = 0; i < 100; i++) {
      expect(await rawRequest(companion.port, `GET /api/status HTTP/1.1\r\nHost: localhost:${companion.port}\r\n\r\n`)).toBe("HTTP/1.1 200 OK");
    }
    await expect.poll(() => openDescriptors(companion.pid), { timeout: 10_000 }).toBeLessThanOrEqual(before + 2);
  });

  it("refuses a large or unsized body without storing it, and a deep one with 400", async () => {
    const tasksBefore = (await (await json("GET", "/api/tasks")).json()).length;
    const head = (headers: string) => `POST /api/tasks HTTP/1.1\r\nHost: localhost:${companion.port}\r\nContent-Type: application/json\r\n${headers}\r\n`;
    const large = `{"title":"Large","description":"${"x".repeat(5 * 1024 * 1024)}"}`;
    expect(await rawRequest(companion.port, head(`Content-Length: ${large.length}\r\n`), large)).toBe("HTTP/1.1 413 Request Entity Too Large");
    // With the answer to an announced body only promised, plus its size, others are still answered.
    const announced = connect(companion.port, "127.0.0.1", () => announced.write(head(`Content-Length: ${100 * 1024 * 1024}\r\n`) + "x".repeat(65536)));
    expect((await json("GET", "/api/status")).status).toBe(200);
    announced.destroy();
    expect(await rawRequest(companion.port, head("Transfer-Encoding: chunked\r\n"), "5\r\nhello\r\n0\r\n\r\n")).toBe("HTTP/1.1 411 Length Required");
    expect((await (await json("GET", "/api/tasks")).json()).length).toBe(tasksBefore);
    const nested = await fetch(`${companion.base}/api/settings/k`, { method: "PUT", body: `{"value":${"[".repeat(100_000)}${"]".repeat(100_000)}}` });
    expect(nested.status).toBe(400);
    expect((await nested.json()).error).toContain("nested");
    expect((await json("GET", "/api/status")).status).toBe(200);
  });

  it("keeps nothing of what an open event stream has sent", async () => {
    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    const task = await (await json("POST", "/api/tasks", { title: "Long" })).json();
    const before = residentKiB(companion.pid);
    const description = "x".repeat(500_000);
    for (let i = 0; i < 200; i++) await json("PATCH", `/api/tasks/${task.id}`, { description: description + i });
    await expect.poll(() => stream.events.length, { timeout: 30_000 }).toBeGreaterThanOrEqual(202);
    // 200 events of 500 kB: kept, they would add 100 MB.
    expect(residentKiB(companion.pid) - before).toBeLessThan(40 * 1024);
    stream.close();
  });

  it("queues a burst of 100 clients, each on new connections, and answers every request", async () => {
    // The queue of connections waiting to be accepted, as the kernel reports it for each listening address.
    const backlogs = execFileSync("ss", ["-ltnH", `sport = :${companion.port}`], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map((line) => Number(line.trim().split(/\s+/)[2]));
    expect(backlogs.length).toBeGreaterThan(0);
    for (const backlog of backlogs) expect(backlog).toBeGreaterThanOrEqual(128);

    const post = (title: string) =>
      new Promise<number | string>((resolve) => {
        const body = JSON.stringify({ action: "load", title });
        const request = httpRequest(
          { host: "127.0.0.1", port: companion.port, path: "/api/activity", method: "POST", agent: false, headers: { Host: `localhost:${companion.port}`, "Content-Type": "application/json", "Content-Length": body.length } },
          (response) => response.resume().on("end", () => resolve(response.statusCode!)),
        );
        request.on("error", (error: NodeJS.ErrnoException) => resolve(error.code ?? error.message));
        request.end(body);
      });
    const answers = await Promise.all(
      Array.from({ length: 100 }, async (_, client) => {
        const answered: (number | string)[] = [];
        for (let i = 0; i < 10; i++) answered.push(await post(`client ${client} #${i}`));
        return answered;
      }),
    );
    expect(answers.flat().filter((answer) => answer !== 201)).toEqual([]);
  });
});

describe("zandrel-mcp's large answers", () => {
  it("sends a snapshot of many megabytes whole, and survives a reader that leaves halfway", async () => {
    const descriptions = ["a", "b", "c"].map((letter) => letter.repeat(1024 * 1024));
    const ids: number[] = [];
    for (const [i, description] of descriptions.entries()) {
      ids.push((await (await json("POST", "/api/tasks", { title: `Large ${i}`, description })).json()).id);
    }
    // A reader that takes the first piece and leaves.
    await new Promise<void>((resolve, reject) => {
      const socket = connect(companion.port, "127.0.0.1", () => socket.write(`GET /sync HTTP/1.1\r\nHost: localhost:${companion.port}\r\n\r\n`));
      socket.once("data", () => {
        socket.destroy();
        resolve();
      });
      socket.on("error", reject);
    });
    const answer = await fetch(`${companion.base}/sync`);
    const text = await answer.text();
    expect(Number(answer.headers.get("Content-Length"))).toBe(Buffer.byteLength(text));
    const tasks: { id: number; description: string }[] = JSON.parse(text).tasks;
    expect(ids.map((id) => tasks.find((task) => task.id === id)?.description)).toEqual(descriptions);
    expect((await json("GET", "/api/status")).status).toBe(200);
  });
});

/** A connection that has sent `head` and collects whatever comes back until it is closed. */
function openConnection(port: number, head = "") {
  const socket = connect(port, "127.0.0.1");
  let answer = "";
  let closed = false;
  socket.on("data", (chunk) => (answer += chunk.toString()));
  socket.on("close", () => (closed = true));
  const connected = new Promise<void>((resolve, reject) => {
    socket.once("connect", () => {
      if (head) socket.write(head);
      resolve();
    });
    socket.once("error", reject);
  });
  return {
    socket,
    connected,
    get answer() {
      return answer;
    },
    get closed() {
      return closed;
    },
  };
}

describe("zandrel-mcp's connections", () => {
  it("closes a connection that sends no complete request headers, while an event stream stays open", async () => {
    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    const silent = openConnection(companion.port);
    // One that trickles its headers, never quiet for long, but never done either.
    const trickling = openConnection(companion.port, "GET /api/status HTTP/1.1\r\n");
    await Promise.all([silent.connected, trickling.connected]);
    const trickle = setInterval(() => trickling.socket.write("X-Slow: 1\r\n"), 1000);
    try {
      await waitUntil(() => silent.closed && trickling.closed, "the server to close both", 40_000);
    } finally {
      clearInterval(trickle);
    }
    expect(silent.answer).toBe("");
    expect(trickling.answer).toBe("");

    // The stream, quiet on the reader's side all that time, still carries events.
    const task = await (await json("POST", "/api/tasks", { title: "After the quiet" })).json();
    await expect.poll(() => stream.events.some((e) => e.name === "task_created" && (e.data as { payload: { id: number } }).payload.id === task.id)).toBe(true);
    stream.close();
  });

  it("accepts again after running out of descriptors, once they are given back", async () => {
    const port = await freePort();
    const dataHome = mkdtempSync(join(tmpdir(), "zandrel-descriptors-"));
    const started = await startProgram("prlimit", ["--nofile=64", companionProgram, "--http-only", "--port", String(port)], /serving/, {
      ...process.env,
      XDG_DATA_HOME: dataHome,
    });
    let log = "";
    started.process.stderr!.on("data", (chunk: Buffer) => (log += chunk.toString()));
    try {
      // More idle connections than it has descriptors: the kernel queues the rest.
      const idle = Array.from({ length: 100 }, () => openConnection(port));
      await Promise.all(idle.map((connection) => connection.connected));
      await waitUntil(() => openDescriptors(started.process.pid!) >= 64, "the companion to run out of descriptors");
      for (const connection of idle) connection.socket.destroy();
      const status = await waitUntil(async () => {
        const answer = await fetch(`http://localhost:${port}/api/status`).catch(() => undefined);
        return answer?.status;
      }, "an answer after the descriptors were given back");
      expect(status).toBe(200);
      expect(log).toMatch(/cannot accept a connection: .*Too many open files/);
      expect(log).toContain("accepting connections again");
    } finally {
      await started.stop();
      rmSync(dataHome, { recursive: true, force: true });
    }
  });

  it("refuses a request that names its Host twice", async () => {
    for (const hosts of [["localhost", "evil.test"], ["evil.test", "localhost"], ["localhost", "localhost"]]) {
      const head = `GET /api/status HTTP/1.1\r\n${hosts.map((host) => `Host: ${host}\r\n`).join("")}\r\n`;
      expect(await rawRequest(companion.port, head), hosts.join(", ")).toBe("HTTP/1.1 400 Bad Request");
    }
    expect(await rawRequest(companion.port, `GET /api/status HTTP/1.1\r\nHost: localhost\r\n\r\n`)).toBe("HTTP/1.1 200 OK");
  });

  it("serves only programs of the user who runs it", async () => {
    const curl = (args: string[], asNobody: boolean) => {
      const command = ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", ...args];
      const result = asNobody ? spawnSync("runuser", ["-u", "nobody", "--", ...command], { encoding: "utf8" }) : spawnSync(command[0]!, command.slice(1), { encoding: "utf8" });
      return result.stdout;
    };
    expect((await json("POST", "/api/tasks", { title: "Mine alone" })).status).toBe(201);
    const snapshot = async () => (await fetch(`${companion.base}/sync`)).text();
    const before = await snapshot();
    for (const address of [`http://127.0.0.1:${companion.port}`, `http://[::1]:${companion.port}`]) {
      expect(curl(["-g", `${address}/api/tasks`], true), address).toBe("403");
      expect(curl(["-g", "-X", "POST", `${address}/api/clear-data`], true), address).toBe("403");
    }
    const refused = spawnSync("runuser", ["-u", "nobody", "--", "curl", "-s", `${companion.base}/api/tasks`], { encoding: "utf8" });
    expect(JSON.parse(refused.stdout)).toEqual({ error: "only the user who runs zandrel-mcp is served" });
    expect(await snapshot()).toBe(before);
    expect(curl([`${companion.base}/api/tasks`], false)).toBe("200");
  });
});

describe("zandrel-mcp's bounds on work", () => {
  const bulk = (count: number) => JSON.stringify({ tasks: Array.from({ length: count }, (_, i) => ({ title: `Bulk ${i}` })) });
  const taskCount = async () => ((await (await json("GET", "/api/tasks")).json()) as unknown[]).length;

  it("takes a bulk creation of 1,000 tasks, answering others while it arrives, and refuses one of 1,001", async () => {
    const before = await taskCount();
    const body = bulk(1000);
    const half = Math.floor(body.length / 2);
    const head = `POST /api/tasks/bulk HTTP/1.1\r\nHost: localhost:${companion.port}\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`;
    const creation = openConnection(companion.port, head + body.slice(0, half));
    await creation.connected;
    expect((await json("GET", "/api/status")).status).toBe(200);
    creation.socket.write(body.slice(half));
    await waitUntil(() => creation.closed, "the bulk creation's answer");
    expect(creation.answer.slice(0, creation.answer.indexOf("\r\n"))).toBe("HTTP/1.1 201 Created");
    expect(await taskCount()).toBe(before + 1000);

    const refused = await fetch(`${companion.base}/api/tasks/bulk`, { method: "POST", headers: { "Content-Type": "application/json" }, body: bulk(1001) });
    expect(refused.status).toBe(413);
    expect(await refused.json()).toEqual({ error: "a bulk creation may have at most 1000 tasks" });
    expect(await taskCount()).toBe(before + 1000);
  });

  it("answers a write that waits too long for another process's lock with 503 and Retry-After, and reads meanwhile", async () => {
    const database = join(companion.dataHome, "com.orvenhal.zandrel", "companion.sqlite");
    // Another program holds the write lock until told to let go.
    const holder = spawn("sqlite3", [database], { stdio: ["pipe", "pipe", "inherit"] });
    let held = "";
    holder.stdout!.on("data", (chunk: Buffer) => (held += chunk.toString()));
    holder.stdin!.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    const assistant = new StdioClient({ XDG_DATA_HOME: companion.dataHome });
    try {
      await waitUntil(() => held.includes("held"), "the lock to be held");
      await assistant.request("initialize", { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "e2e", version: "1" } });
      const read = await json("GET", "/api/tasks");
      expect(read.status).toBe(200);
      const before = await read.json();
      const [write, tool] = await Promise.all([
        json("POST", "/api/tasks", { title: "Waits" }),
        assistant.toolAnswer("create_tasks", { tasks: [{ title: "Waits too" }] }),
      ]);
      expect(write.status).toBe(503);
      expect(write.headers.get("retry-after")).toBe("1");
      expect((await write.json()).error).toContain("busy");
      expect(tool.isError).toBe(true);
      expect(tool.content[0]!.text).toBe("the data is busy: another program is changing it; retry in a moment");

      holder.stdin!.end("ROLLBACK;\n");
      await new Promise((resolve) => holder.once("exit", resolve));
      expect((await json("POST", "/api/tasks", { title: "Waits" })).status).toBe(201);
      expect((await assistant.toolAnswer("create_tasks", { tasks: [{ title: "Waits too" }] })).isError).toBe(false);
      expect(((await (await json("GET", "/api/tasks")).json()) as unknown[]).length).toBe(before.length + 2);
    } finally {
      holder.kill();
      await assistant.close();
    }
  });
});
