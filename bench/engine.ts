// Engine benchmark: the page's logic over a large database in Debian's Chromium. It prints
// milliseconds per operation and per record, and asserts nothing.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { extname, join } from "node:path";
import { launchChromium } from "../e2e/support/chromium";
import { repositoryRoot } from "../e2e/support/paths";

const built = join(repositoryRoot, "build/bench-engine");
execFileSync("npx", ["vite", "build", "--config", "bench/vite.config.ts"], { cwd: repositoryRoot, stdio: "inherit" });

const origin = "http://bench.localhost";
const snapshotPort = 39_456;
const types: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  // The bench page and the companion server's /sync are both answered here, without a network.
  await page.route(`${origin}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = join(built, path === "/" ? "index.html" : path);
    route.fulfill({ body: readFileSync(file), contentType: types[extname(file)] ?? "application/octet-stream" });
  });
  let snapshotBody = "{}";
  await page.route(`http://localhost:${snapshotPort}/sync`, (route) => route.fulfill({ body: snapshotBody, contentType: "application/json" }));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.title === "ready");

  type Bench = Record<string, (...args: number[]) => Promise<number>>;
  const run = (name: string, ...args: number[]) =>
    page.evaluate(([n, a]) => (window as unknown as { bench: Bench }).bench[n as string]!(...(a as number[])), [name, args] as const);
  const best = async (times: number, name: string, ...args: number[]) => {
    let min = Infinity;
    for (let i = 0; i < times; i++) min = Math.min(min, await run(name, ...args));
    return min;
  };
  const row = (label: string, ms: number, records?: number, unit = "record") =>
    console.log(
      `${label.padEnd(46)} ${ms.toFixed(1).padStart(9)} ms${records ? `   ${((ms * 1000) / records).toFixed(2).padStart(8)} us per ${unit}` : ""}`,
    );

  const seedMs = await run("seed", 10_000, 100, 200_000);
  console.log("engine in Chromium over 10,000 tasks, 100 projects, 200,000 sessions (best of several runs)");
  row("seeding (bulk add)", seedMs, 210_100);
  row("liveStats without a range", await best(5, "liveStats"), 210_100);
  row("startTask, call to commit", await best(5, "startTask", 17));
  row("wouldCreateCycle on a 100,000-task chain", await best(5, "cycleChain", 100_000), 100_000, "task");
  row("applying 1,000 task_updated events", await best(3, "applyTaskUpdated", 1000), 1000, "event");
  snapshotBody = JSON.stringify({ tasks: await page.evaluate(() => (window as unknown as { bench: { serverTasks(n: number): unknown[] } }).bench.serverTasks(10_000)) });
  row("pullSnapshot of 10,000 tasks", await best(3, "snapshot", snapshotPort), 10_000, "task");
} finally {
  await browser.close();
}
