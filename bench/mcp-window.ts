// From an assistant's tool call to the real window: an MCP client on standard input creates a task,
// then starts its timer, ten times; each is timed from the call's answer until the task's card (or
// its timer in the timer bar) shows in the open window, which the companion reaches through the
// events it finds in the shared store. It prints the median and the slowest, and asserts nothing.
import { chmodSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { StdioClient } from "../e2e/support/mcp-client";
import { companionProgram, webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver } from "../e2e/support/webdriver";

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-mcp-"));
// The window's data home, where its companion and the assistant's zandrel-mcp keep the store.
const companionHome = join(home, "data");
// The window starts `zandrel-mcp` from its search path: this one is the build's.
const bin = join(home, "bin");
mkdirSync(bin);
writeFileSync(join(bin, "zandrel-mcp"), `#!/bin/sh\nexec '${companionProgram}' "$@"\n`);
chmodSync(join(bin, "zandrel-mcp"), 0o755);

const driver = await startWebDriver({ ...process.env, PATH: `${bin}:${process.env.PATH}`, XDG_DATA_HOME: companionHome, XDG_CACHE_HOME: join(home, "cache") });
try {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  await waitUntil(() => fetch("http://localhost:3456/api/status").then((r) => r.json()).then((s: { listeners: number }) => (s.listeners > 0 ? true : undefined), () => undefined), "the window's event stream");
  const client = new StdioClient({ XDG_DATA_HOME: companionHome });
  // Looks every 10 ms: finer than waitUntil's tenth of a second, for the figure's sake.
  const shown = async (script: string, ...args: unknown[]) => {
    const deadline = performance.now() + 30_000;
    while (!(await session.execute<boolean>(script, ...args))) {
      if (performance.now() > deadline) throw new Error("the change never showed in the window");
      await new Promise((r) => setTimeout(r, 10));
    }
  };

  const created: number[] = [];
  const started: number[] = [];
  for (let run = 0; run < 10; run++) {
    const title = `Assistant task ${run}`;
    const [task] = (await client.call("create_tasks", { tasks: [{ title }] })).tasks as { id: number }[];
    let from = performance.now();
    await shown(`return [...document.querySelectorAll("[data-slot=task-card]")].some((c) => c.textContent.includes(arguments[0]))`, title);
    created.push(performance.now() - from);
    await client.call("start_timer", { task_id: task!.id });
    from = performance.now();
    await shown(`return !!document.querySelector('[aria-label="Timers"] button[aria-label="Pause ' + arguments[0] + '"]')`, title);
    started.push(performance.now() - from);
    await client.call("stop_timer", { task_id: task!.id });
  }
  const line = (label: string, times: number[]) => {
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`${label.padEnd(40)} median ${sorted[5]!.toFixed(0).padStart(5)} ms, slowest ${sorted[9]!.toFixed(0).padStart(5)} ms`);
  };
  console.log("an assistant's change on standard input, until the open window shows it (10 runs)");
  line("create_tasks → the task's card", created);
  line("start_timer → the timer in the timer bar", started);
  await client.close();
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
