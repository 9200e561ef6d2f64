// Task screens in the real program under WebKitWebDriver, with 2,000 tasks, 20,000 sessions and
// 5 running timers: the dashboard drawn after a page load and after an in-app navigation, and
// the task detail of a task with 1,000 sessions after an in-app navigation. It prints figures
// and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver } from "../e2e/support/webdriver";
import { fillDatabase } from "./data-set";

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-tasks-"));
const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });
try {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  // The same records as the Chromium benchmark.
  await fillDatabase(session, "2k");

  const drawn = (selector: string) =>
    waitUntil(() => session.execute<boolean>(`return !!document.querySelector(arguments[0]) || null`, selector).then((v) => v ?? undefined), selector, 60_000);
  /** Milliseconds from a router navigation, started on the projects screen, until `selector` shows. */
  const inApp = async (path: string, selector: string) => {
    await session.navigate("zandrel://localhost/projects");
    await new Promise((r) => setTimeout(r, 3000));
    const start = Date.now();
    await session.execute(`history.pushState({}, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate")); return null`, path);
    await drawn(selector);
    return Date.now() - start;
  };

  console.log("task screens in the real program: 2,000 tasks, 20,000 sessions, 5 running timers");
  // The first load is a warm-up; the figure is the median of the next five, with their range.
  const loads: number[] = [];
  for (let run = 0; run < 6; run++) {
    const start = Date.now();
    await session.navigate("zandrel://localhost/dashboard");
    await drawn("[data-slot=task-card]");
    if (run > 0) loads.push(Date.now() - start);
  }
  loads.sort((a, b) => a - b);
  console.log(`dashboard drawn after a page load     ${String(loads[2]).padStart(7)} ms (median of 5, ${loads[0]}–${loads[4]} ms)`);
  console.log(`dashboard drawn from another screen   ${String(await inApp("/dashboard", "[data-slot=task-card]")).padStart(7)} ms`);
  console.log(`task detail from another screen       ${String(await inApp("/tasks/2000", "section[aria-label='Session Timeline'] li")).padStart(7)} ms`);
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
