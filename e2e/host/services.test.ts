import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { companionProgram, repositoryRoot, webdriverProgram } from "../support/paths";
import { startCompanion } from "../support/companion";
import { StdioClient } from "../support/mcp-client";
import { removeTestHome, startProgram, waitUntil, type Started } from "../support/processes";
import { startWebDriver, type WebDriverServer, type WebDriverSession } from "../support/webdriver";

// The real window with its bridge, services and supervisor, on a private session bus with a
// notification service that records what it is asked to show. Stand-ins for `zandrel-mcp` on the
// search path log how they were started, then run the real companion server (in the window's data
// folder, where the window finds its id) or end at once.

const home = mkdtempSync(join(tmpdir(), "zandrel-services-"));
const starts = join(home, "starts.log");
const notifications = join(home, "notifications.jsonl");
let bus: Started & { address: string };
let recorder: Started;

/** A directory holding a `zandrel-mcp` with the given body after a line that logs its start. */
function companionStandIn(name: string, body: string): string {
  const dir = join(home, name);
  mkdirSync(dir);
  const program = join(dir, "zandrel-mcp");
  writeFileSync(program, `#!/bin/sh\necho "$$ $(date +%s%3N) $*" >> '${starts}'\n${body}\n`);
  chmodSync(program, 0o755);
  return dir;
}

function startsLogged(): { pid: number; at: number; args: string }[] {
  if (!existsSync(starts)) return [];
  return readFileSync(starts, "utf8")
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((line) => {
      const [pid, at, ...args] = line.split(" ");
      return { pid: Number(pid), at: Number(at), args: args.join(" ") };
    });
}

function isRunning(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

function programPids(): number[] {
  try {
    return execFileSync("pgrep", ["-f", `^${webdriverProgram} --automation`], { encoding: "utf8" }).trim().split("\n").map(Number);
  } catch {
    return [];
  }
}

/** Runs `body` with a new window whose storage is its own (or `storage`, kept from an earlier window) and whose search path is `path`. */
async function withDriver(path: string, body: (session: WebDriverSession) => Promise<void>, storage = mkdtempSync(join(home, "storage-"))) {
  rmSync(starts, { force: true });
  const driver: WebDriverServer = await startWebDriver({
    ...process.env,
    PATH: path,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    XDG_DATA_HOME: join(storage, "data"),
    XDG_CACHE_HOME: join(storage, "cache"),
    XDG_CONFIG_HOME: join(storage, "config"),
  });
  try {
    const session = await driver.newSession(webdriverProgram);
    await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
    try {
      await body(session);
    } finally {
      await session.close().catch(() => undefined);
    }
  } finally {
    await driver.stop();
  }
}

const api = (port: number, method: string, path: string, body?: unknown) =>
  fetch(`http://localhost:${port}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());

const systemPath = "/usr/local/bin:/usr/bin:/bin";

beforeAll(async () => {
  const daemon = await startProgram("dbus-daemon", ["--session", "--nofork", "--print-address=1"], /^(unix:\S+)/m);
  bus = { ...daemon, address: daemon.match[1]! };
  // Debian's own Python: it has the GObject bindings (python3-gi).
  recorder = await startProgram("/usr/bin/python3", [join(repositoryRoot, "e2e/support/notification-recorder.py"), notifications], /recording/, {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
  });
});
afterAll(async () => {
  await recorder?.stop();
  await bus?.stop();
  await removeTestHome(home);
});

describe("the window with its companion server", () => {
  it("starts it, shows what tools change at once, sends its own changes, reminds on the desktop, and moves it to a new port", async () => {
    const real = companionStandIn("real", `exec '${companionProgram}' "$@"`);
    await withDriver(`${real}:${systemPath}`, async (session) => {
      const first = await waitUntil(() => startsLogged()[0], "the companion to start");
      expect(first.args).toBe("--http-only --port 3456");
      await waitUntil(() => fetch("http://localhost:3456/sync").then((r) => r.ok || undefined, () => undefined), "the companion to answer");
      expect(startsLogged()).toHaveLength(1);
      // Events reach only a listening window: wait until its stream is open.
      await waitUntil(async () => ((await api(3456, "GET", "/api/status")).listeners > 0 ? true : undefined), "the window's event stream");

      // Markup in a title is text: the notification service must show it as typed.
      const title = "R&D <b>review</b>";
      const task = await api(3456, "POST", "/api/tasks", { title });
      const cardShown = () =>
        session.execute<boolean>(`return !!document.querySelector('[data-slot=task-card][data-task-id="${task.id}"]') || null`).then((v) => v ?? undefined);
      await waitUntil(cardShown, "the tool's task in the window");

      await api(3456, "PUT", "/api/settings/notificationInterval", { value: 0.05 });
      await api(3456, "POST", `/api/tasks/${task.id}/start`);
      await waitUntil(
        () => session.execute<boolean>(`return !!document.querySelector('[aria-label="Timers"] button[aria-label="Pause ${title}"]') || null`).then((v) => v ?? undefined),
        "the timer in the timer bar",
      );

      // A reminder of the running timer reaches the desktop's notification service.
      const reminder = await waitUntil(() => {
        const lines = existsSync(notifications) ? readFileSync(notifications, "utf8").trim().split("\n").filter(Boolean) : [];
        return lines.map((l) => JSON.parse(l) as { app: string; summary: string; body: string; imageWidth: number }).find((n) => n.body.startsWith("You are working on:"));
      }, "a desktop reminder");
      expect(reminder).toEqual({ app: "Zandrel", summary: "Zandrel", body: "You are working on: R&amp;D &lt;b&gt;review&lt;/b&gt;", imageWidth: 32 });

      // A change made in the window reaches the companion.
      await session.execute(`document.querySelector('[aria-label="Timers"] button[aria-label="Pause ${title}"]').click(); return null`);
      await waitUntil(async () => ((await api(3456, "GET", `/api/tasks/${task.id}`)).status === "paused" ? true : undefined), "the pause to reach the companion");

      // A new port: the server on the old one is stopped, one on the new port is started.
      await api(3456, "PUT", "/api/settings/serverPort", { value: 3457 });
      const second = await waitUntil(() => startsLogged()[1], "the companion on the new port");
      expect(second.args).toBe("--http-only --port 3457");
      await waitUntil(() => (isRunning(first.pid) ? undefined : true), "the old companion to end");
      await waitUntil(() => fetch("http://localhost:3457/sync").then((r) => r.ok || undefined, () => undefined), "the companion on 3457 to answer");
      expect((await api(3457, "GET", `/api/tasks/${task.id}`)).title).toBe(title);

      // The companion never outlives the window, even one killed outright.
      const [host] = programPids();
      process.kill(host!, "SIGKILL");
      await waitUntil(() => (isRunning(second.pid) ? undefined : true), "the companion to end with the killed window");
    });
  });

  it("keeps a task typed into the form among tools' tasks, under one id on both sides, across a reload", async () => {
    const real = companionStandIn("real-ids", `exec '${companionProgram}' "$@"`);
    await withDriver(`${real}:${systemPath}`, async (session) => {
      await waitUntil(async () => ((await api(3456, "GET", "/api/status").catch(() => undefined))?.listeners > 0 ? true : undefined), "the window's event stream");
      for (const title of ["Tool one", "Tool two", "Tool three"]) await api(3456, "POST", "/api/tasks", { title });
      await session.until(`return document.querySelectorAll("[data-slot=task-card]").length === 3 || null`, "the tools' tasks in the window");

      await session.clickSettled('a[href="/tasks/new"]');
      const title = await waitUntil(() => session.element('input[placeholder="ENTER_TASK_NAME..."]').catch(() => undefined), "the task form");
      await session.type(title, "Book flights for offsite");
      await session.clickSettled('button[type="submit"]');
      await session.until(`return location.pathname === "/dashboard" || null`, "back on the dashboard");
      await api(3456, "POST", "/api/tasks", { title: "Tool four" });

      const inWindow = () =>
        session.executeAsync<string>(`
          const done = arguments[arguments.length - 1];
          const open = indexedDB.open("ZandrelDB");
          open.onsuccess = () => {
            const all = open.result.transaction("tasks").objectStore("tasks").getAll();
            all.onsuccess = () => { done(all.result.map((t) => t.id + " " + t.title).sort().join("|")); open.result.close(); };
          };`);
      const onServer = async () =>
        ((await api(3456, "GET", "/api/tasks")) as { id: number; title: string }[])
          .map((t) => `${t.id} ${t.title}`)
          .sort()
          .join("|");
      const agreed = await waitUntil(async () => {
        const [local, remote] = [await inWindow(), await onServer()];
        return local === remote && local.split("|").length === 5 ? local : undefined;
      }, "both sides to hold the five tasks");
      const ids = agreed.split("|").map((entry) => Number(entry.split(" ")[0]));
      expect(new Set(ids).size).toBe(5);
      expect(agreed).toContain(" Book flights for offsite");

      await session.refresh();
      await session.until(`return document.querySelectorAll("[data-slot=task-card]").length === 5 || null`, "five cards after the reload");
      expect(await inWindow()).toBe(agreed);
      expect(await onServer()).toBe(agreed);
    });
  });

  it("runs terminal commands typed into the real window, and the companion receives their changes", async () => {
    const real = companionStandIn("real-terminal", `exec '${companionProgram}' "$@"`);
    await withDriver(`${real}:${systemPath}`, async (session) => {
      await waitUntil(async () => ((await api(3456, "GET", "/api/status").catch(() => undefined))?.listeners > 0 ? true : undefined), "the window's event stream");
      const rows = `[...document.querySelectorAll(".xterm-rows > div")].map((r) => r.textContent.replace(/\u00a0/g, " ").trim()).filter((t) => t)`;
      const atPrompt = `return ${rows}.at(-1) === "ZANDREL_OS@Operator-01$" || null`;
      // Ctrl+K from the search box, as a user in the middle of typing would.
      await session.type(await session.element('[aria-label="Quick search"]'), "\uE009k\uE009");
      await session.until(atPrompt, "the console's prompt");
      const console = await session.element(".xterm-helper-textarea");
      await session.type(console, 'create task "Typed in the window" --priority high\uE007');
      const created = await session.until<string>(`return ${rows}.find((t) => t.startsWith("✓ Task #")) ?? null`, "the created line");
      const id = Number(/#(\d+)/.exec(created)![1]);
      expect(created).toBe(`✓ Task #${id} created: Typed in the window`);
      await waitUntil(async () => ((await api(3456, "GET", `/api/tasks/${id}`))?.priority === "high" ? true : undefined), "the task on the companion");
      await session.type(console, `start ${id}\uE007`);
      await waitUntil(async () => ((await api(3456, "GET", "/api/sessions")) as { task_id: number; end: string | null }[]).some((s) => s.task_id === id && s.end === null) || undefined, "the session on the companion");
      await session.until(atPrompt, "the prompt after start");
      if (process.env.SCREENSHOT_DIR) writeFileSync(join(process.env.SCREENSHOT_DIR, "terminal-window.png"), await session.screenshot());
      await session.type(console, "\uE00C");
      await session.until(`return document.querySelector("[role=dialog]") ? null : true`, "the terminal to close");
    });
  });

  it("takes nothing from another data folder's companion on its port and sends it nothing, says so, and syncs once its own companion has the port", async () => {
    const real = companionStandIn("real-foreign", `exec '${companionProgram}' "$@"`);
    const foreign = await startCompanion([], {}, 3456);
    try {
      for (const title of ["Theirs one", "Theirs two"]) await api(3456, "POST", "/api/tasks", { title });
      const titlesAt = async () => ((await api(3456, "GET", "/api/tasks")) as { title: string }[]).map((t) => t.title).sort();
      await withDriver(`${real}:${systemPath}`, async (session) => {
        // Its own companion cannot have the port: it ends, and is started again.
        await waitUntil(() => (startsLogged().length >= 2 ? true : undefined), "the window's companion to be started twice");
        await session.until(
          `return document.querySelector("[data-slot=companion-notice]")?.textContent.includes("Port 3456 is used by another program: live sync is off") || null`,
          "the notice",
        );
        await session.clickSettled('a[href="/tasks/new"]');
        const field = await waitUntil(() => session.element('input[placeholder="ENTER_TASK_NAME..."]').catch(() => undefined), "the task form");
        await session.type(field, "Mine alone");
        await session.clickSettled('button[type="submit"]');
        await session.until(`return location.pathname === "/dashboard" || null`, "back on the dashboard");
        const inWindow = () =>
          session.executeAsync<string[]>(`
            const done = arguments[arguments.length - 1];
            const open = indexedDB.open("ZandrelDB");
            open.onsuccess = () => {
              const all = open.result.transaction("tasks").objectStore("tasks").getAll();
              all.onsuccess = () => { done(all.result.map((t) => t.title).sort()); open.result.close(); };
            };`);
        expect(await inWindow()).toEqual(["Mine alone"]);
        // The notice stays while deliveries are tried (each asks again), and the foreign data is untouched.
        await session.until(`return document.querySelector("[data-slot=companion-notice]")?.textContent ? true : null`, "the notice, still");
        expect(await titlesAt()).toEqual(["Theirs one", "Theirs two"]);

        await foreign.stop();
        await waitUntil(async () => ((await titlesAt().catch(() => [])).join() === "Mine alone" ? true : undefined), "the window's task on its own companion");
        await session.until(`return document.querySelector("[data-slot=companion-notice]")?.textContent ? null : true`, "the notice to go");
        expect(await inWindow()).toEqual(["Mine alone"]);
      });
      await foreign.start();
      expect(await titlesAt()).toEqual(["Theirs one", "Theirs two"]);
    } finally {
      await foreign.dispose();
    }
  });

  it("starts a companion that exits at once again every 2 seconds", async () => {
    const failing = companionStandIn("failing", "exit 3");
    await withDriver(`${failing}:${systemPath}`, async () => {
      await waitUntil(() => (startsLogged().length >= 3 ? true : undefined), "three starts");
      const at = startsLogged().map((s) => s.at);
      for (let i = 1; i < at.length; i++) expect(at[i]! - at[i - 1]!).toBeGreaterThanOrEqual(1900);
    });
  });

  it("logs a missing program every 2 seconds, shows the user nothing, and refuses what the table does not grant", async () => {
    await withDriver(systemPath, async (session) => {
      const refusal = (command: string, args: unknown) =>
        session.executeAsync<string>(
          `const done = arguments[arguments.length - 1];
           window.__ZANDREL_BRIDGE__.invoke(arguments[0], arguments[1]).then((a) => done("answered " + JSON.stringify(a)), (e) => done(e.message));`,
          command,
          args,
        );
      expect(await refusal("plugin:shell|execute", { program: "zandrel-server", args: [] })).toBe("plugin:shell|execute not allowed");
      expect(await refusal("plugin:shell|open", { path: "https://example.test" })).toBe("plugin:shell|open not allowed");
      expect(await refusal("plugin:fs|read_file", { path: "/etc/passwd" })).toBe("plugin:fs|read_file not allowed");
      expect(await refusal("plugin:shell|spawn", { program: "zandrel-mcp", args: [], options: {}, onEvent: "__CHANNEL__:1" })).toBe(
        "program not allowed on the configured shell scope: zandrel-mcp",
      );
      const widened = { program: "zandrel-server", args: ["--http-only", "--port", "3456", "--allow-origin", "https://evil.test"], options: {}, onEvent: "__CHANNEL__:1" };
      expect(await refusal("plugin:shell|spawn", widened)).toBe("the companion takes exactly --http-only --port <1-65535>");

      await session.execute(
        `window.__errors = []; const original = console.error; console.error = (...a) => { window.__errors.push(a.map(String).join(" ")); original(...a); }; return null`,
      );
      const failure = await waitUntil(
        () => session.execute<string | null>(`return window.__errors.find((e) => e.startsWith("[useServer] spawn failed:")) ?? null`).then((v) => v ?? undefined),
        "the logged failure",
      );
      expect(failure).toContain("zandrel-mcp");
      expect(await session.execute<number>(`return document.querySelectorAll("[data-sonner-toast], [role=dialog], [role=alertdialog]").length`)).toBe(0);
    });
  });

  it("shows an assistant's changes made through MCP at once, and those made while it was closed at its next start", async () => {
    const real = companionStandIn("real-mcp", `exec '${companionProgram}' "$@"`);
    const storage = mkdtempSync(join(home, "storage-"));
    // The assistant's zandrel-mcp works in the window's data folder, as its companion does.
    const assistant = () => new StdioClient({ XDG_DATA_HOME: join(storage, "data") });
    const inWindow = (session: WebDriverSession, title: string) =>
      session.until(
        `return (document.querySelector('[aria-label="Timers"] button[aria-label="Pause ' + arguments[0] + '"]') &&
                 [...document.querySelectorAll("[data-slot=task-card]")].some((c) => c.textContent.includes(arguments[0]))) || null`,
        `"${title}" on a card and timing in the timer bar`,
        title,
      );
    const createAndStart = async (client: StdioClient, title: string) => {
      const [task] = (await client.call("create_tasks", { tasks: [{ title }] })).tasks as { id: number }[];
      await client.call("start_timer", { task_id: task!.id });
      return task!.id;
    };

    await withDriver(
      `${real}:${systemPath}`,
      async (session) => {
        await waitUntil(async () => ((await api(3456, "GET", "/api/status").catch(() => undefined))?.listeners > 0 ? true : undefined), "the window's event stream");
        const client = assistant();
        await client.request("initialize", { protocolVersion: "2025-11-25", capabilities: {}, clientInfo: { name: "e2e-assistant", version: "1" } });
        const planned = await createAndStart(client, "Planned by the assistant");
        await inWindow(session, "Planned by the assistant");
        // Stopped by the assistant, the timer leaves the timer bar.
        await client.call("stop_timer", { task_id: planned });
        await session.until(`return document.querySelector('[aria-label="Timers"] button[aria-label^="Pause"]') ? null : true`, "the timer to stop");
        expect(await client.close()).toBe(0);
        // The activity log holds the assistant's actions as the companion's entries, under
        // negative keys, in key order: the latest first.
        const assistantEntries = () =>
          session.executeAsync<[string, boolean][]>(`
            const done = arguments[arguments.length - 1];
            const open = indexedDB.open("ZandrelDB");
            open.onsuccess = () => {
              const all = open.result.transaction("activityLogs").objectStore("activityLogs").getAll();
              all.onsuccess = () => {
                done(all.result.filter((e) => e.detail === "by e2e-assistant through MCP").map((e) => [e.action, e.id < 0]));
                open.result.close();
              };
            };`);
        const entries = await waitUntil(async () => {
          const found = await assistantEntries();
          return found.length === 3 ? found : undefined;
        }, "the assistant's activity");
        expect(entries).toEqual([
          ["task_completed", true],
          ["timer_started", true],
          ["task_created", true],
        ]);
      },
      storage,
    );

    // The window is closed, and its companion with it: the assistant writes the store alone.
    const client = assistant();
    await createAndStart(client, "Written while closed");
    expect(await client.close()).toBe(0);
    await withDriver(`${real}:${systemPath}`, async (session) => void (await inWindow(session, "Written while closed")), storage);
  });
});
