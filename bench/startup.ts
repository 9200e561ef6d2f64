// Start-up benchmark: the real program against the floor (a bare WebKitGTK window loading a
// one-line page from a custom scheme), measured the same way in the same run. It prints figures
// and asserts nothing.
//
// Time: from the program's process start (the kernel's record of it) to the page's first painted
// frame (the mark "zandrel:first-frame"), and with the 2k data set to the dashboard's first cards
// painted ("zandrel:first-cards"). Memory: proportional set size of the program plus its WebKit
// processes, one second after that frame.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostBuildDir, webdriverProgram } from "../e2e/support/paths";
import { waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";
import { firstCardsMark } from "../page/src/frame/firstFrame";
import { fillDatabase } from "./data-set";
import { median, pidOf, processStartEpochMs, programProcesses, pssKiB } from "./process-tree";
import { printFigure, printHeading } from "./figures";

const runs = Number(process.env.BENCH_RUNS ?? 7);
const floorProgram = `${hostBuildDir}/bench_floor`;
/** The bare window painted without compositing, as the program paints here when there is no GPU. */
const softwareFloorProgram = `${hostBuildDir}/bench_floor_software`;

/** When the page painted the frame it marked `mark`, in epoch milliseconds. */
async function markEpochMs(session: WebDriverSession, mark: string) {
  return waitUntil(
    () =>
      session.execute<number | null>(
        `const mark = performance.getEntriesByName(arguments[0])[0];
         return mark ? performance.timeOrigin + mark.startTime : null;`,
        mark,
      ).then((v) => v ?? undefined),
    mark,
    60_000,
  );
}

type Driver = Awaited<ReturnType<typeof startWebDriver>>;

async function measure(driver: Driver, program: string, mark = "zandrel:first-frame") {
  const session = await driver.newSession(program);
  try {
    const frame = await markEpochMs(session, mark);
    const pid = pidOf(program);
    const startupMs = frame - processStartEpochMs(pid);
    await new Promise((r) => setTimeout(r, 1000));
    const memoryKiB = pssKiB(programProcesses(pid));
    return { startupMs, memoryKiB };
  } finally {
    await session.close().catch(() => undefined);
    await new Promise((r) => setTimeout(r, 300));
  }
}

function homeFor(home: string) {
  return { ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") };
}

type Result = Awaited<ReturnType<typeof measure>>;

/** `runs` measurements of each, after one warm-up each (the first start creates the storage), alternating so both see the same machine. */
async function series(driver: Driver, programs: { program: string; mark?: string }[]): Promise<Result[][]> {
  const results = programs.map(() => [] as Result[]);
  for (const { program, mark } of programs) await measure(driver, program, mark);
  for (let i = 0; i < runs; i++) for (const [k, { program, mark }] of programs.entries()) results[k]!.push(await measure(driver, program, mark));
  return results;
}

async function main() {
  const empty = mkdtempSync(join(tmpdir(), "zandrel-bench-"));
  const loaded = mkdtempSync(join(tmpdir(), "zandrel-bench-data-"));
  /** Start-up and memory of `ours` beside the bare window's, in the same run. */
  const compare = (name: string, ours: Result[], floor: Result[], softwareFloor: Result[], goals: { startup: string; memory: string }) => {
    const of = (list: Result[], pick: (r: Result) => number) => median(list.map(pick));
    const startup = (r: Result) => r.startupMs;
    const memory = (r: Result) => r.memoryKiB / 1024;
    const extra = (reference: Result[]) => { const mib = of(ours, memory) - of(reference, memory); return `${mib < 0 ? "−" : "+"}${Math.abs(mib).toFixed(0)} MiB`; };
    printFigure({ label: `${name}: start-up`, value: of(ours, startup), unit: "ms", reference: of(floor, startup), goal: goals.startup });
    printFigure({ label: `${name}: memory (${extra(floor)})`, value: of(ours, memory), unit: "MiB", reference: of(floor, memory), goal: goals.memory });
    printFigure({ label: `  against a bare window without compositing: start-up`, value: of(ours, startup), unit: "ms", reference: of(softwareFloor, startup) });
    printFigure({ label: `  against a bare window without compositing: memory (${extra(softwareFloor)})`, value: of(ours, memory), unit: "MiB", reference: of(softwareFloor, memory) });
  };
  let driver = await startWebDriver(homeFor(empty));
  try {
    const [zandrel, floor, softwareFloor] = await series(driver, [{ program: webdriverProgram }, { program: floorProgram }, { program: softwareFloorProgram }]);
    printHeading(`start-up to a painted frame and memory (PSS) (median of ${runs} runs, process clock ±10 ms)`);
    compare("empty, first frame", zandrel!, floor!, softwareFloor!, { startup: "≤ 1.10×", memory: "≤ +40 MiB" });
    await driver.stop();

    driver = await startWebDriver(homeFor(loaded));
    const filling = await driver.newSession(webdriverProgram);
    await fillDatabase(filling, "2k");
    await filling.close();
    const [withData, floorAgain, softwareFloorAgain] = await series(driver, [
      { program: webdriverProgram, mark: firstCardsMark },
      { program: floorProgram },
      { program: softwareFloorProgram },
    ]);
    compare("2k/20k, first cards", withData!, floorAgain!, softwareFloorAgain!, { startup: "≤ 1.3×", memory: "≤ +60 MiB" });
  } finally {
    await driver.stop();
    rmSync(empty, { recursive: true, force: true });
    rmSync(loaded, { recursive: true, force: true });
  }
  console.log(execFileSync(`${hostBuildDir}/bench_assets`, { encoding: "utf8" }).trimEnd());
}

await main();
