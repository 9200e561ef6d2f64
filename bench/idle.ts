// The real program left alone, against a bare WebKitGTK window in the same run: the share of a core
// that the program and its WebKit processes spend while the window idles on the dashboard, with
// one timer running (started by a tool through zandrel-mcp), and with the terminal open; their
// memory (PSS); and the main-thread time of the first click that plays a sound cue. It prints
// figures and asserts nothing. Uses the companion's fixed port: run it under the real-window lock.
import { chmodSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { StdioClient } from "../e2e/support/mcp-client";
import { companionProgram, hostBuildDir, webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";
import { cpuShare, median, pidOf, programProcesses, pssKiB } from "./process-tree";

/** Each state is measured over `runs` windows of `seconds`, after `settle` seconds. */
const seconds = Number(process.env.IDLE_SECONDS ?? 10);
const runs = Number(process.env.IDLE_RUNS ?? 3);
const settle = 3;

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-idle-"));
const data = join(home, "data");
const bin = join(home, "bin");
mkdirSync(bin);
writeFileSync(join(bin, "zandrel-mcp"), `#!/bin/sh\nexec '${companionProgram}' "$@"\n`);
chmodSync(join(bin, "zandrel-mcp"), 0o755);

const pause = (s: number) => new Promise((r) => setTimeout(r, s * 1000));

async function idle(label: string, program: string) {
  await pause(settle);
  const pids = programProcesses(pidOf(program));
  const shares = [];
  for (let i = 0; i < runs; i++) shares.push(await cpuShare(pids, seconds));
  const percent = median(shares.map((s) => s.percent));
  const parts = shares.find((s) => s.percent === percent)!.parts.map((p) => `${p.name} ${p.percent.toFixed(1)}`).join(", ");
  const memory = pssKiB(pids) / 1024;
  console.log(`${label.padEnd(44)} ${percent.toFixed(1).padStart(6)} % of a core (${shares.map((s) => s.percent.toFixed(1)).join(" / ")}; ${parts || "none ≥ 0.5"})   PSS ${memory.toFixed(1)} MiB`);
  return memory;
}

/** Waits, generously (the machine may be loaded), until the page's `script` answers true. */
const shownIn = (session: WebDriverSession) => (script: string, what: string) =>
  waitUntil(() => session.execute<boolean>(script).then((v) => v || undefined), what, 120_000);

/** Milliseconds the page's main thread spends in a click on the element, its handlers included. */
const clickTime = (session: WebDriverSession, selector: string) =>
  session.execute<number>(
    `const button = document.querySelector(arguments[0]);
     const from = performance.now();
     button.click();
     return performance.now() - from;`,
    selector,
  );

const driver = await startWebDriver({ ...process.env, PATH: `${bin}:${process.env.PATH}`, XDG_DATA_HOME: data, XDG_CACHE_HOME: join(home, "cache") });
try {
  console.log(`idle cost, program and its WebKit processes (median of ${runs} windows of ${seconds} s)`);
  const floorProgram = `${hostBuildDir}/bench_floor`;
  const floor = await driver.newSession(floorProgram);
  const floorMemory = await idle("floor: bare window", floorProgram);
  await floor.close();

  const session = await driver.newSession(webdriverProgram);
  const shown = shownIn(session);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  await shown(`return !!document.querySelector('[aria-label="Toggle light/dark mode"]')`, "the dashboard drawn");
  const empty = await idle("dashboard, no timer", webdriverProgram);
  await waitUntil(() => fetch("http://localhost:3456/api/status").then((r) => r.json()).then((s: { listeners: number }) => (s.listeners > 0 ? true : undefined), () => undefined), "the window's event stream", 120_000);
  const client = new StdioClient({ XDG_DATA_HOME: data });
  const [task] = (await client.call("create_tasks", { tasks: [{ title: "Idle timer" }] })).tasks as { id: number }[];
  await shown(`return [...document.querySelectorAll("[data-slot=task-card]")].some((c) => c.textContent.includes("Idle timer"))`, "the task's card");
  await client.call("start_timer", { task_id: task!.id });
  await shown(`return !!document.querySelector('[aria-label="Timers"] button[aria-label="Pause Idle timer"]')`, "the running timer");
  await idle("dashboard, one timer running", webdriverProgram);
  await client.call("stop_timer", { task_id: task!.id });
  console.log(`${"memory against the bare window, empty".padEnd(44)} +${(empty - floorMemory).toFixed(0)} MiB`);
  // The first click that plays a cue.
  const toggle = '[aria-label="Toggle light/dark mode"]';
  const first = await clickTime(session, toggle);
  const second = await clickTime(session, toggle);
  console.log(`${"first click with a sound cue (theme toggle)".padEnd(44)} ${first.toFixed(0).padStart(6)} ms of script (the next: ${second.toFixed(0)} ms)`);

  const terminal = `document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true })); return null`;
  await session.execute(terminal);
  await shown(`return !!document.querySelector(".xterm-rows")`, "the terminal");
  await idle("terminal open, no timer", webdriverProgram);

  // A window or a server that does not answer its close in time is ended with the driver.
  await Promise.race([Promise.all([client.close(), session.close()]), pause(10)]).catch(() => undefined);
} finally {
  await Promise.race([driver.stop(), pause(20)]);
  await removeTestHome(home).catch(() => undefined);
}
// Whatever the driver left behind must not keep the real-window lock.
process.exit(0);
