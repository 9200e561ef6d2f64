// The analytics screens with five years of data: 10,000 tasks in 50 projects and 200,000 sessions.
// In Chromium and in the real program (WebKitGTK, under WebKitWebDriver): from an in-app navigation
// to every panel drawn, and the longest main-thread task meanwhile (Chromium reports long tasks;
// WebKit does not, so there the longest gap between painted frames stands in). In Chromium also:
// the running session ended from the timer bar until the timeline shows it, and a CSV export of
// all sessions until the file arrives. The records are written past the page, which then computes
// its kept totals from them once; the screens are measured after that, as a user who has tracked
// for years finds them. It prints figures and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver } from "../e2e/support/webdriver";
import { totalsKept } from "./data-set";
import { printFigure, printHeading } from "./figures";

const taskCount = Number(process.env.BENCH_TASKS ?? 10_000);
const sessionCount = Number(process.env.BENCH_SESSIONS ?? 200_000);

/** Writes the records straight into ZandrelDB. */
const seedScript = `
  const done = arguments[arguments.length - 1];
  const request = indexedDB.open("ZandrelDB");
  request.onsuccess = () => {
    const db = request.result;
    const tx = db.transaction(["tasks", "projects", "sessions"], "readwrite");
    const now = Date.now();
    const day = 86400000;
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const statuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"];
    for (let i = 1; i <= 50; i++) tx.objectStore("projects").put({ id: i, name: "Project " + i, color: "#00fbfb", type: "active_project", createdAt: new Date(now - 1900 * day) });
    for (let i = 1; i <= ${taskCount}; i++) {
      const created = new Date(now - (1825 * (1 - i / ${taskCount}) + 1) * day);
      tx.objectStore("tasks").put({ id: i, title: "Task " + i, status: statuses[i % 6], priority: "medium", projectId: i % 10 ? 1 + (i % 50) : undefined,
        dependencies: [], estimatedTime: (1 + (i % 8)) * 1800000, createdAt: created, updatedAt: new Date(created.getTime() + random() * 30 * day) });
    }
    // Five years of sessions, newest last; one still running.
    for (let i = 1; i <= ${sessionCount}; i++) {
      const start = now - (${sessionCount} - i + 1) * (1825 * day / ${sessionCount});
      const session = { id: i, taskId: 1 + Math.floor(random() * ${taskCount}), start: new Date(start) };
      if (i < ${sessionCount}) session.end = new Date(start + (5 + random() * 235) * 60000);
      tx.objectStore("sessions").put(session);
    }
    tx.oncomplete = () => done("seeded");
    tx.onerror = () => done(String(tx.error));
  };`;

/**
 * In the page: navigates in-app to arguments[0], then calls \`done\` with the milliseconds until
 * arguments[1] (a function body) returns true, the longest gap between painted frames, and the
 * longest task reported meanwhile.
 */
const measureScript = `
  const done = arguments[arguments.length - 1];
  const tasks = [];
  let observer;
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => tasks.push(e.duration)));
    observer.observe({ type: "longtask" });
  }
  const start = performance.now();
  let last = start, gap = 0;
  history.pushState({}, "", arguments[0]);
  dispatchEvent(new PopStateEvent("popstate"));
  const drawn = new Function(arguments[1]);
  const frame = () => {
    const now = performance.now();
    gap = Math.max(gap, now - last);
    last = now;
    if (drawn() || now - start > 120000) {
      observer?.disconnect();
      return done({ ms: drawn() ? Math.round(now - start) : -1, gap: Math.round(gap), task: observer ? Math.round(Math.max(0, ...tasks)) : null });
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

/** Visits after the first, whose median is reported. */
const againVisits = 5;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const panelsDrawn = `const panels = [...document.querySelectorAll("[data-panel]")];
  return panels.length === 6 && panels.every((p) => p.querySelector("svg path, svg rect"))`;
const neutralShown = `return location.pathname === "/projects/new" && !!document.querySelector("[data-slot=content] form")`;

type Drawn = { ms: number; gap: number; task: number | null };
const goals: Record<string, string> = { "first visit": "≤ 1000 ms", again: "≤ 300 ms" };
const report = (visit: string, result: Drawn) => {
  printFigure({ label: `analytics drawn (${visit})`, value: result.ms, unit: "ms", goal: goals[visit] });
  printFigure({ label: "  longest gap between frames meanwhile", value: result.gap, unit: "ms", goal: "≤ 100 ms" });
  if (result.task !== null) printFigure({ label: "  longest main-thread task meanwhile", value: result.task, unit: "ms" });
};

/** The first visit and the median of the visits after it, each from a light screen. */
async function visits(measure: (path: string, drawn: string) => Promise<Drawn>) {
  await measure("/projects/new", neutralShown);
  report("first visit", await measure("/analytics", panelsDrawn));
  const again: Drawn[] = [];
  for (let i = 0; i < againVisits; i++) {
    await measure("/projects/new", neutralShown);
    again.push(await measure("/analytics", panelsDrawn));
  }
  report("again", { ms: median(again.map((d) => d.ms)), gap: median(again.map((d) => d.gap)), task: again[0]!.task === null ? null : median(again.map((d) => d.task!)) });
  console.log(`  (again, each: ${again.map((d) => `${d.ms} ms / gap ${d.gap} ms`).join("; ")})`);
}

const server = await startPageServer();
const browser = await launchChromium();
try {
  printHeading(`analytics in Chromium (${taskCount.toLocaleString("en-US")} tasks, ${sessionCount.toLocaleString("en-US")} sessions)`);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const async = <T>(script: string, ...args: unknown[]) =>
    page.evaluate(({ script, args }) => new Promise((resolve) => new Function(script)(...args, resolve)), { script, args }) as Promise<T>;
  await page.goto(`${server.origin}/projects/new`);
  await page.locator("h1").first().waitFor();
  if ((await async<string>(seedScript)) !== "seeded") throw new Error("seeding failed");
  await page.goto(`${server.origin}/projects/new`);
  await page.locator("h1").first().waitFor();
  await waitUntil(() => async<boolean>(totalsKept).then((kept) => kept || undefined), "the kept totals", 600_000);
  await visits((path, drawn) => async<Drawn>(measureScript, path, drawn));

  // The running session ended from the timer bar, until the timeline's table no longer shows it live.
  await async(measureScript, "/analytics/timeline", `return !!document.querySelector("tbody tr")`);
  const pause = page.getByRole("button", { name: /^Pause / }).first();
  await pause.waitFor();
  const started = performance.now();
  await pause.click();
  await page.waitForFunction(() => !document.querySelector("tbody")?.textContent?.includes("LIVE"), undefined, { polling: "raf", timeout: 120_000 });
  printFigure({ label: "the running session ended, until the timeline shows it", value: performance.now() - started, unit: "ms", goal: "≤ 100 ms" });

  // The CSV export of every session, by download.
  await page.getByRole("button", { name: "Export Raw Data" }).click();
  await page.evaluate(() => {
    const w = window as unknown as { exportTasks: number[] };
    w.exportTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => w.exportTasks.push(e.duration))).observe({ type: "longtask" });
  });
  const exportStart = performance.now();
  const download = page.waitForEvent("download", { timeout: 120_000 });
  await page.getByRole("menuitem", { name: /CSV/ }).click();
  await download;
  printFigure({ label: `CSV export of ${(sessionCount + 1).toLocaleString("en-US")} sessions, until the file arrives`, value: performance.now() - exportStart, unit: "ms" });
  printFigure({
    label: "  longest main-thread task meanwhile",
    value: await page.evaluate(() => Math.max(0, ...(window as unknown as { exportTasks: number[] }).exportTasks)),
    unit: "ms",
  });
} finally {
  await browser.close();
  await server.stop();
}

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-analytics-"));
const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });
try {
  printHeading("analytics in the real program (WebKitGTK)");
  const session = await driver.newSession(webdriverProgram);
  // Seeding and drawing five years of records take longer than a script's default 30 s.
  await session.setScriptTimeout(300_000);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  if ((await session.executeAsync<string>(seedScript)) !== "seeded") throw new Error("seeding failed");
  await session.navigate("zandrel://localhost/projects/new");
  await waitUntil(() => session.execute<boolean>(`return !!document.querySelector("h1") || null`).then((v) => v ?? undefined), "a light screen");
  await waitUntil(() => session.executeAsync<boolean>(totalsKept).then((kept) => kept || undefined), "the kept totals", 600_000);
  await visits((path, drawn) => session.executeAsync<Drawn>(measureScript, path, drawn));
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
