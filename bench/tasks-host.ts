// Task screens in the real program under WebKitWebDriver, with 2,000 tasks, 20,000 sessions and
// 5 running timers: the dashboard drawn after a page load and after an in-app navigation, and
// the task detail of a task with 1,000 sessions after a page load and after an in-app navigation;
// then the dashboard after a page load with 10,000 tasks and 200,000 sessions. Each time is read
// from the page's own clock at the first frame that shows the screen, so WebDriver's round trips
// do not count. It prints figures and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";
import { dataSets, fillDatabase, type DataSetName } from "./data-set";
import { medianFigure, printFigure, printHeading } from "./figures";

const cards = "[data-slot=task-card]";
const timeline = "section[aria-label='Session Timeline'] li";

/**
 * In the page: calls `done` with the page's clock at the first frame in which arguments[0] shows
 * (the milliseconds since the document's navigation started).
 */
const shownScript = `
  const done = arguments[arguments.length - 1];
  const frame = () => (document.querySelector(arguments[0]) ? done(performance.now()) : requestAnimationFrame(frame));
  frame();`;

/** Milliseconds from a page load of `path` until `selector` shows, by the page's own clock: the first load warms up, the next five count. */
async function pageLoads(session: WebDriverSession, path: string, selector: string) {
  const loads: number[] = [];
  for (let run = 0; run < 6; run++) {
    await session.navigate(`zandrel://localhost${path}`);
    const shown = await session.executeAsync<number>(shownScript, selector);
    if (run > 0) loads.push(shown);
  }
  return loads;
}

/** Milliseconds from a router navigation, started on the projects screen, until `selector` shows in a frame. */
async function inApp(session: WebDriverSession, path: string, selector: string) {
  await session.navigate("zandrel://localhost/projects");
  await session.executeAsync(shownScript, "h1");
  return session.executeAsync<number>(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     history.pushState({}, "", arguments[0]);
     dispatchEvent(new PopStateEvent("popstate"));
     const frame = () => (document.querySelector(arguments[1]) ? done(performance.now() - start) : requestAnimationFrame(frame));
     requestAnimationFrame(frame);`,
    path,
    selector,
  );
}

async function withProgram(name: DataSetName, measure: (session: WebDriverSession) => Promise<void>) {
  const home = mkdtempSync(join(tmpdir(), "zandrel-bench-tasks-"));
  const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });
  try {
    const session = await driver.newSession(webdriverProgram);
    await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
    await fillDatabase(session, name);
    await measure(session);
    await session.close();
  } finally {
    await driver.stop();
    await removeTestHome(home);
  }
}

const { tasks: bigTasks } = dataSets["10k"];
await withProgram("2k", async (session) => {
  printHeading("task screens in the real program: 2,000 tasks, 20,000 sessions, 5 running timers");
  medianFigure("dashboard drawn after a page load", await pageLoads(session, "/dashboard", cards), "ms", { goal: "≤ 300 ms, every run ≤ 500 ms" });
  printFigure({ label: "dashboard drawn from another screen", value: await inApp(session, "/dashboard", cards), unit: "ms" });
  medianFigure("task detail, 1,000 sessions, after a page load", await pageLoads(session, "/tasks/2000", timeline), "ms", { goal: "≤ 300 ms" });
  printFigure({ label: "task detail, 1,000 sessions, from another screen", value: await inApp(session, "/tasks/2000", timeline), unit: "ms" });
});
await withProgram("10k", async (session) => {
  printHeading(`the same with ${bigTasks.toLocaleString("en-US")} tasks and 200,000 sessions`);
  medianFigure("dashboard drawn after a page load", await pageLoads(session, "/dashboard", cards), "ms", { goal: "≤ 400 ms" });
});
