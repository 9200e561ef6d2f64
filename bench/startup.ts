// Start-up benchmark: the real program against the floor (a bare WebKitGTK window loading a
// one-line page from a custom scheme), measured the same way in the same run. It prints figures
// and asserts nothing.
//
// Time: from the program's process start (the kernel's record of it) to the page's first painted
// frame (the mark "zandrel:first-frame"). Memory: resident set of the program plus its WebKit
// processes, one second after that frame.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostBuildDir, webdriverProgram } from "../e2e/support/paths";
import { waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";

const runs = Number(process.env.BENCH_RUNS ?? 7);
const floorProgram = `${hostBuildDir}/bench_floor`;

const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const bootTimeMs = Number(readFileSync("/proc/stat", "utf8").match(/^btime (\d+)$/m)![1]) * 1000;

function stat(pid: number) {
  // Fields after the command name, which is in parentheses and may hold spaces.
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(fields[1]), startTicks: Number(fields[19]) };
}

function processStartEpochMs(pid: number) {
  return bootTimeMs + (stat(pid).startTicks * 1000) / clockTicks;
}

function descendantsAndSelf(root: number): number[] {
  const parents = new Map<number, number>();
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!pid) continue;
    try {
      parents.set(pid, stat(pid).ppid);
    } catch {
      // the process ended while we looked
    }
  }
  const found = [root];
  for (let i = 0; i < found.length; i++) for (const [pid, ppid] of parents) if (ppid === found[i]) found.push(pid);
  return found;
}

function residentKiB(pids: number[]) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB$/m)?.[1] ?? 0);
    } catch {
      // ended
    }
  }
  return total;
}

function pidOf(program: string): number {
  const out = execFileSync("pgrep", ["-n", "-f", `^${program} --automation`], { encoding: "utf8" });
  return Number(out.trim());
}

async function firstFrameEpochMs(session: WebDriverSession) {
  return waitUntil(
    () =>
      session.execute<number | null>(
        `const mark = performance.getEntriesByName("zandrel:first-frame")[0];
         return mark ? performance.timeOrigin + mark.startTime : null;`,
      ).then((v) => v ?? undefined),
    "the first frame",
    30_000,
  );
}

async function measure(driver: Awaited<ReturnType<typeof startWebDriver>>, program: string) {
  const session = await driver.newSession(program);
  try {
    const frame = await firstFrameEpochMs(session);
    const pid = pidOf(program);
    const startupMs = frame - processStartEpochMs(pid);
    await new Promise((r) => setTimeout(r, 1000));
    const memoryKiB = residentKiB(descendantsAndSelf(pid));
    return { startupMs, memoryKiB };
  } finally {
    await session.close().catch(() => undefined);
    await new Promise((r) => setTimeout(r, 300));
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function main() {
  const home = mkdtempSync(join(tmpdir(), "zandrel-bench-"));
  const driver = await startWebDriver({
    ...process.env,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
  });
  try {
    const results = { zandrel: [] as Awaited<ReturnType<typeof measure>>[], floor: [] as Awaited<ReturnType<typeof measure>>[] };
    // One warm-up each (first start creates the storage), then alternate so both see the same machine.
    await measure(driver, webdriverProgram);
    await measure(driver, floorProgram);
    for (let i = 0; i < runs; i++) {
      results.zandrel.push(await measure(driver, webdriverProgram));
      results.floor.push(await measure(driver, floorProgram));
    }
    const row = (name: string, list: typeof results.zandrel) =>
      `${name.padEnd(8)} start-up ${median(list.map((r) => r.startupMs)).toFixed(0).padStart(5)} ms   memory ${(
        median(list.map((r) => r.memoryKiB)) / 1024
      ).toFixed(1).padStart(6)} MiB`;
    console.log(`start-up to first painted frame and resident memory (median of ${runs} runs, process clock ±10 ms)`);
    console.log(row("zandrel", results.zandrel));
    console.log(row("floor", results.floor));
    const ratio = (pick: (r: (typeof results.zandrel)[number]) => number) =>
      (median(results.zandrel.map(pick)) / median(results.floor.map(pick))).toFixed(2);
    console.log(`ratio    start-up ${ratio((r) => r.startupMs)}x   memory ${ratio((r) => r.memoryKiB)}x   (goal: within 1.5x)`);
  } finally {
    await driver.stop();
    rmSync(home, { recursive: true, force: true });
  }
  console.log(execFileSync(`${hostBuildDir}/bench_assets`, { encoding: "utf8" }).trimEnd());
}

await main();
