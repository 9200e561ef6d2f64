// zandrel-mcp as assistants use it: MCP on standard input and output (both revisions), MCP over
// HTTP at /mcp, the official conformance suite, and changes made on standard input reaching the
// window's event stream through the HTTP server.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import Ajv2020 from "ajv/dist/2020";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listen, startCompanion, type Companion } from "../support/companion";
import { postMcp, StdioClient, statelessMeta } from "../support/mcp-client";
import { repositoryRoot } from "../support/paths";

const toolNames = [
  "list_tasks", "get_task", "create_tasks", "update_tasks", "set_task_status", "delete_task", "list_projects", "create_project",
  "update_project", "add_dependency", "remove_dependency", "start_timer", "pause_timer", "stop_timer", "running_timers", "log_time",
  "update_session", "delete_session", "time_report",
];

interface ToolDescription {
  name: string;
  outputSchema: object;
}

let dataHome: string;
const clients: StdioClient[] = [];
const startClient = () => {
  const client = new StdioClient({ XDG_DATA_HOME: dataHome });
  clients.push(client);
  return client;
};
beforeAll(() => {
  dataHome = mkdtempSync(join(tmpdir(), "zandrel-mcp-"));
});
afterAll(async () => {
  for (const client of clients) client.process.kill();
  rmSync(dataHome, { recursive: true, force: true });
});

/** Checks every answer of a tool against the output schema it published. */
function schemaChecker(tools: ToolDescription[]) {
  const ajv = new Ajv2020({ strict: false });
  const validators = new Map(tools.map((tool) => [tool.name, ajv.compile(tool.outputSchema)]));
  return (name: string, structured: unknown) => {
    const validate = validators.get(name)!;
    expect(validate(structured), `${name}: ${JSON.stringify(validate.errors)}`).toBe(true);
    return structured as Record<string, any>;
  };
}

describe("MCP on standard input", () => {
  it("serves the 2025-11-25 handshake: every tool listed, called and answered by its schema", async () => {
    const client = startClient();
    const init = await client.request("initialize", {
      protocolVersion: "2025-11-25",
      capabilities: {},
      clientInfo: { name: "e2e-assistant", version: "1.0.0" },
    });
    expect(init.result).toMatchObject({ protocolVersion: "2025-11-25", serverInfo: { name: "zandrel-mcp" }, capabilities: { tools: {}, resources: {} } });
    client.notify("notifications/initialized");

    const tools = (await client.request("tools/list")).result!.tools as ToolDescription[];
    expect(tools.map((t) => t.name)).toEqual(toolNames);
    const checked = schemaChecker(tools);
    const call = async (name: string, args: Record<string, unknown>) => checked(name, await client.call(name, args));

    const project = (await call("create_project", { name: "Launch", color: "#00fbfb" })).project;
    const [plan, build, ship] = (
      await call("create_tasks", {
        tasks: [{ title: "Plan", project_id: project.id, tags: ["launch"] }, { title: "Build", estimated_minutes: 90 }, { title: "Ship", due_date: "2026-12-24" }],
      })
    ).tasks;
    expect(build.estimated_time).toBe(90 * 60_000);
    await call("add_dependency", { task_id: build.id, depends_on: plan.id });
    await call("add_dependency", { task_id: ship.id, depends_on: build.id });
    expect((await client.toolAnswer("add_dependency", { task_id: plan.id, depends_on: ship.id })).content[0]!.text).toBe(
      `adding ${ship.id} would make a cycle ${ship.id} → ${build.id} → ${plan.id} → ${ship.id}; remove one of those dependencies first`,
    );
    expect((await call("list_tasks", { ready: true })).tasks.map((t: { title: string }) => t.title)).toEqual(["Plan"]);

    await call("start_timer", { task_id: plan.id });
    expect((await call("running_timers", {})).timers).toEqual([expect.objectContaining({ task_id: plan.id, title: "Plan" })]);
    await call("pause_timer", { task_id: plan.id });
    expect((await call("stop_timer", { task_id: plan.id })).task.status).toBe("done");
    expect((await call("list_tasks", { ready: true })).tasks.map((t: { title: string }) => t.title)).toEqual(["Build"]);
    expect((await client.toolAnswer("start_timer", { task_id: plan.id })).content[0]!.text).toBe(`task ${plan.id} is done; set its status to in_progress first`);

    expect((await call("set_task_status", { id: build.id, status: "in_progress" })).session).toMatchObject({ task_id: build.id, end: null });
    expect((await call("update_tasks", { updates: [{ id: build.id, title: "Build it", priority: "high" }] })).tasks[0]).toMatchObject({ title: "Build it", priority: "high" });
    await call("remove_dependency", { task_id: ship.id, depends_on: build.id });
    const entry = { task_id: ship.id, start: "2026-12-14T09:00:00Z", end: "2026-12-14T11:00:00Z", idempotency_key: "retry-me" };
    expect((await call("log_time", entry)).replayed).toBe(false);
    expect((await call("log_time", entry)).replayed).toBe(true);
    const report = await call("time_report", { from: "2026-12-14T00:00:00Z", to: "2026-12-15T00:00:00Z" });
    expect(report.tasks).toEqual([expect.objectContaining({ task_id: ship.id, hours: 2 })]);

    const task = await call("get_task", { id: ship.id });
    expect(task).toMatchObject({ time_tracked_ms: 2 * 3_600_000, timer_running: false, dependencies: [] });
    const extra = (await call("log_time", { ...entry, start: "2026-12-14T12:00:00Z", end: "2026-12-14T13:00:00Z", idempotency_key: "extra" })).session;
    expect((await client.toolAnswer("update_session", { id: extra.id, start: "2026-12-14T10:30:00Z" })).content[0]!.text).toMatch(/^that time overlaps session \d+ of task/);
    expect((await call("update_session", { id: extra.id, end: "2026-12-14T12:45:00Z" })).session).toMatchObject({ id: extra.id, end: "2026-12-14T12:45:00.000Z" });
    expect((await call("delete_session", { id: extra.id })).deleted.id).toBe(extra.id);
    expect((await call("update_project", { id: project.id, type: "project_idea" })).project.type).toBe("project_idea");
    expect((await call("list_projects", {})).projects).toEqual([expect.objectContaining({ name: "Launch", task_count: 1, done_count: 1 })]);
    expect((await call("delete_task", { id: ship.id })).sessions_deleted).toBe(1);

    const resources = (await client.request("resources/list")).result!.resources as { uri: string }[];
    expect(resources.map((r) => r.uri)).toEqual([`zandrel://project/${project.id}`, `zandrel://task/${plan.id}`, `zandrel://task/${build.id}`]);
    expect((await client.request("resources/templates/list")).result!.resourceTemplates).toHaveLength(2);
    const read = await client.request("resources/read", { uri: `zandrel://task/${build.id}` });
    expect((read.result!.contents as { text: string }[])[0]!.text).toContain("# Task 2: Build it");
    expect((await client.request("resources/read", { uri: "zandrel://task/99" })).error?.code).toBe(-32002);

    // Every line written was a message, and the end of the input ends the server cleanly.
    client.sendLine("{not json");
    await expect.poll(() => client.lines.at(-1)).toContain("-32700");
    expect(await client.close()).toBe(0);
    for (const line of client.lines) expect(() => JSON.parse(line)).not.toThrow();
    expect(client.stderr).toContain("serving MCP on standard input");
  });

  it("serves the 2026-07-28 revision: discovery and requests that carry their revision", async () => {
    const client = startClient();
    const discovered = (await client.request("server/discover", { _meta: statelessMeta() })).result!;
    expect(discovered).toMatchObject({ resultType: "complete", supportedVersions: ["2026-07-28", "2025-11-25"], cacheScope: "public" });
    expect(discovered.ttlMs).toBeGreaterThan(0);

    const tools = (await client.request("tools/list", { _meta: statelessMeta() })).result!;
    expect(tools).toMatchObject({ resultType: "complete", cacheScope: "public" });
    const checked = schemaChecker(tools.tools as ToolDescription[]);
    const created = checked("create_tasks", await client.call("create_tasks", { tasks: [{ title: "Stateless" }] }, statelessMeta()));
    const started = checked("start_timer", await client.call("start_timer", { task_id: created.tasks[0].id }, statelessMeta()));
    expect(started.task.status).toBe("in_progress");
    const listed = (await client.request("resources/list", { _meta: statelessMeta() })).result!;
    expect(listed).toMatchObject({ resultType: "complete", cacheScope: "private", ttlMs: 0 });
    expect((await client.request("resources/read", { uri: "zandrel://task/999", _meta: statelessMeta() })).error?.code).toBe(-32602);

    const unsupported = await client.request("tools/list", { _meta: statelessMeta("2031-01-01") });
    expect(unsupported.error).toMatchObject({ code: -32022, data: { supported: ["2026-07-28"], requested: "2031-01-01" } });
    await client.close();
  });

  it("pages list_tasks with its cursor", async () => {
    const client = startClient();
    await client.call("create_tasks", { tasks: Array.from({ length: 75 }, (_, i) => ({ title: `Paged ${i}`, tags: ["paged"] })) });
    const titles: string[] = [];
    let cursor: string | undefined;
    let pages = 0;
    do {
      const page = await client.call("list_tasks", { tag: "paged", limit: 30, ...(cursor ? { cursor } : {}) });
      titles.push(...(page.tasks as { title: string }[]).map((t) => t.title));
      cursor = page.nextCursor as string | undefined;
      pages++;
    } while (cursor);
    expect(pages).toBe(3);
    expect(titles).toEqual(Array.from({ length: 75 }, (_, i) => `Paged ${i}`));
    await client.close();
  });
});

describe("MCP beside the window's HTTP server", () => {
  let companion: Companion;
  beforeAll(async () => {
    companion = await startCompanion();
  });
  afterAll(() => companion?.dispose());

  it("announces on /events what an assistant changes through standard input, as the companion's activity", async () => {
    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    await expect.poll(() => stream.events.map((e) => e.name)).toEqual(["connected"]);
    const client = new StdioClient({ XDG_DATA_HOME: companion.dataHome });
    clients.push(client);
    await client.request("initialize", { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "Claude", version: "1" } });
    const task = ((await client.call("create_tasks", { tasks: [{ title: "From the assistant" }] })).tasks as { id: number }[])[0]!;
    await client.call("start_timer", { task_id: task.id });
    await expect
      .poll(() => stream.events.map((e) => e.name))
      .toEqual(["connected", "task_created", "activity_logged", "timer_started", "activity_logged"]);
    expect(stream.events[1]!.data).toEqual({ payload: expect.objectContaining({ id: task.id, title: "From the assistant" }) });
    expect(stream.events[2]!.data).toEqual({ payload: expect.objectContaining({ action: "task_created", detail: "by Claude through MCP" }) });
    // And the window's next start finds them in the snapshot.
    const snapshot = await (await fetch(`${companion.base}/sync`)).json();
    expect(snapshot.tasks).toEqual([expect.objectContaining({ id: task.id, status: "in_progress" })]);
    expect(snapshot.sessions).toEqual([expect.objectContaining({ task_id: task.id, end: null })]);
    stream.close();
    await client.close();
  });

  it("announces changes in the order they were made, whichever process made them", async () => {
    const client = new StdioClient({ XDG_DATA_HOME: companion.dataHome });
    clients.push(client);
    await client.request("initialize", { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "e2e", version: "1" } });
    const task = ((await client.call("create_tasks", { tasks: [{ title: "Raced" }] })).tasks as { id: number }[])[0]!;
    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    const titles = () =>
      stream.events.filter((e) => e.name === "task_updated").map((e) => (e.data as { payload: { title: string } }).payload.title);
    const expected: string[] = [];
    for (let i = 0; i < 20; i++) {
      // The assistant's change is committed when its answer arrives; the tool's follows at once.
      await client.call("update_tasks", { updates: [{ id: task.id, title: `assistant ${i}` }] });
      const patched = await fetch(`${companion.base}/api/tasks/${task.id}`, { method: "PATCH", body: JSON.stringify({ title: `tool ${i}` }) });
      expect(patched.status).toBe(200);
      expected.push(`assistant ${i}`, `tool ${i}`);
    }
    await expect.poll(titles).toHaveLength(expected.length);
    expect(titles()).toEqual(expected);
    stream.close();
    await client.close();
  });

  it("serves the Streamable HTTP transport at /mcp, announcing its changes too", async () => {
    const url = `${companion.base}/mcp`;
    const init = await postMcp(url, { jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "h", version: "1" } } });
    expect(init.status).toBe(200);
    expect(init.body?.result).toMatchObject({ protocolVersion: "2025-11-25" });
    expect((await postMcp(url, { jsonrpc: "2.0", method: "notifications/initialized" })).status).toBe(202);

    const stream = listen(`${companion.base}/events`);
    await stream.opened;
    const created = await postMcp(
      url,
      { jsonrpc: "2.0", id: 2, method: "tools/call", params: { name: "create_project", arguments: { name: "Over HTTP" }, _meta: statelessMeta() } },
      { "MCP-Protocol-Version": "2026-07-28", "Mcp-Method": "tools/call", "Mcp-Name": "create_project" },
    );
    expect(created.body?.result).toMatchObject({ resultType: "complete", structuredContent: { project: { name: "Over HTTP" } } });
    await expect.poll(() => stream.events.map((e) => e.name)).toEqual(["connected", "project_created", "activity_logged"]);
    stream.close();

    const cases: [string, Record<string, string>, unknown, number, number | undefined][] = [
      ["a foreign origin", { Origin: "https://evil.example" }, { jsonrpc: "2.0", id: 3, method: "ping" }, 403, undefined],
      ["an unknown revision", { "MCP-Protocol-Version": "1999-01-01" }, { jsonrpc: "2.0", id: 4, method: "ping" }, 400, -32600],
      ["a method header that differs", { "Mcp-Method": "tools/list" }, { jsonrpc: "2.0", id: 5, method: "ping" }, 400, -32020],
      ["a name header that differs", { "Mcp-Name": "delete_task" }, { jsonrpc: "2.0", id: 7, method: "tools/call", params: { name: "list_tasks", arguments: {} } }, 400, -32020],
      ["a stateless revision the header contradicts", { "MCP-Protocol-Version": "2025-11-25" }, { jsonrpc: "2.0", id: 6, method: "tools/list", params: { _meta: statelessMeta() } }, 400, -32020],
    ];
    for (const [what, headers, message, status, code] of cases) {
      const answer = await postMcp(url, message, headers);
      expect(answer.status, what).toBe(status);
      if (code) expect(answer.body?.error?.code, what).toBe(code);
    }
    expect((await fetch(url)).status).toBe(405);
  });

  it("passes the MCP conformance suite, with the failures its baseline explains", () => {
    const suite = spawnSync(
      process.execPath,
      [
        join(repositoryRoot, "node_modules/@modelcontextprotocol/conformance/dist/index.js"),
        "server",
        "--url",
        `${companion.base}/mcp`,
        "--expected-failures",
        join(repositoryRoot, "companion/conformance-baseline.yml"),
      ],
      { cwd: companion.dataHome, encoding: "utf8", timeout: 240_000 },
    );
    expect(suite.status, `${suite.stdout}\n${suite.stderr}`).toBe(0);
    expect(suite.stdout).toMatch(/server-initialize: 1 passed, 0 failed/);
    expect(suite.stdout).toMatch(/tools-list: 1 passed, 0 failed/);
  }, 300_000);
});
