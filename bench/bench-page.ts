// Opens the bench page (bench/engine: the page's own modules) in Debian's Chromium, served from
// the loopback address (so the browser lets it reach a companion server there). The same server
// answers a companion server's /sync from memory, over the network as the real one does.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join } from "node:path";
import { launchChromium } from "../e2e/support/chromium";
import { repositoryRoot } from "../e2e/support/paths";

const types: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

export async function openBenchPage() {
  const built = join(repositoryRoot, "build/bench-engine");
  execFileSync("npx", ["vite", "build", "--config", "bench/vite.config.ts"], { cwd: repositoryRoot, stdio: "inherit" });
  let snapshotBody = "{}";
  let snapshotPaced = true;
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://localhost").pathname;
    if (path === "/sync") {
      response.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
      if (!snapshotPaced) return void response.end(snapshotBody);
      // As the companion sends a large answer: 64 KiB at a time, the next 2 ms after the last was written.
      const body = Buffer.from(snapshotBody);
      const next = (at: number) => {
        if (at >= body.length) return void response.end();
        response.write(body.subarray(at, at + 64 * 1024), () => setTimeout(() => next(at + 64 * 1024), 2));
      };
      next(0);
      return;
    }
    const file = join(built, path === "/" ? "index.html" : path.replaceAll("..", ""));
    let body: Buffer;
    try {
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" }).end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = (server.address() as AddressInfo).port;
  const origin = `http://127.0.0.1:${port}`;
  const browser = await launchChromium();
  const page = await browser.newPage();
  if (process.env.BENCH_CONSOLE) page.on("console", (message) => console.log(`[page] ${message.text()}`));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.title === "ready");

  type Bench = Record<string, (...args: number[]) => Promise<unknown>>;
  const run = <T = number>(name: string, ...args: number[]) =>
    page.evaluate(([n, a]) => (window as unknown as { bench: Bench }).bench[n as string]!(...(a as number[])), [name, args] as const) as Promise<T>;
  return {
    origin,
    page,
    /** The port whose /sync answers `setSnapshot`'s body. */
    snapshotPort: port,
    run,
    async best(times: number, name: string, ...args: number[]) {
      let min = Infinity;
      for (let i = 0; i < times; i++) min = Math.min(min, await run(name, ...args));
      return min;
    },
    /** What GET /sync answers from now on: paced as the companion paces it, or all at once. */
    setSnapshot(body: string, paced = true) {
      snapshotBody = body;
      snapshotPaced = paced;
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

export const row = (label: string, ms: number, records?: number, unit = "record") =>
  console.log(`${label.padEnd(46)} ${ms.toFixed(1).padStart(9)} ms${records ? `   ${((ms * 1000) / records).toFixed(2).padStart(8)} us per ${unit}` : ""}`);
