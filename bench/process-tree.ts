// What the real program and its WebKit processes cost, read from /proc: the process tree under a
// program, its proportional memory, and the processor time it spends.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

export const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const bootTimeMs = Number(readFileSync("/proc/stat", "utf8").match(/^btime (\d+)$/m)![1]) * 1000;

function stat(pid: number) {
  // Fields after the command name, which is in parentheses and may hold spaces.
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return {
    name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")),
    ppid: Number(fields[1]),
    cpuTicks: Number(fields[11]) + Number(fields[12]),
    startTicks: Number(fields[19]),
  };
}

/** The newest process running `program` as WebKitWebDriver starts it. */
export function pidOf(program: string): number {
  return Number(execFileSync("pgrep", ["-n", "-f", `^${program} --automation`], { encoding: "utf8" }).trim());
}

export function processStartEpochMs(pid: number) {
  return bootTimeMs + (stat(pid).startTicks * 1000) / clockTicks;
}

export function descendantsAndSelf(root: number): number[] {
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

/**
 * The program's own processes: itself and its WebKit processes (UI, web, network, and the
 * sandbox's helpers between them), without the companion server it starts.
 */
export function programProcesses(root: number): number[] {
  return descendantsAndSelf(root).filter((pid) => {
    try {
      return !stat(pid).name.startsWith("zandrel-mcp");
    } catch {
      return false;
    }
  });
}

/** Proportional set size (shared pages split among their users) summed over `pids`, in KiB. */
export function pssKiB(pids: number[]) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB$/m)?.[1] ?? 0);
    } catch {
      // ended
    }
  }
  return total;
}

/** Processor time (user and system) of each of `pids` so far, in clock ticks. */
export function cpuTicksOf(pids: number[]): Map<number, { name: string; ticks: number }> {
  const ticks = new Map<number, { name: string; ticks: number }>();
  for (const pid of pids) {
    try {
      const { name, cpuTicks } = stat(pid);
      ticks.set(pid, { name, ticks: cpuTicks });
    } catch {
      // ended
    }
  }
  return ticks;
}

/** Share of one core that `pids` spent over `seconds` (100 = one core busy), with each process's part. */
export async function cpuShare(pids: number[], seconds: number) {
  const before = cpuTicksOf(pids);
  const from = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = cpuTicksOf(pids);
  const elapsedTicks = ((performance.now() - from) / 1000) * clockTicks;
  const parts = [...after].map(([pid, { name, ticks }]) => ({ name, percent: (100 * (ticks - (before.get(pid)?.ticks ?? ticks))) / elapsedTicks }));
  return { percent: parts.reduce((sum, p) => sum + p.percent, 0), parts: parts.filter((p) => p.percent >= 0.5) };
}

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
