// Project screens and the dependency graph, in Chromium and in the real program (WebKitGTK, under
// WebKitWebDriver): the graph of 1,000 tasks with 1,500 dependency edges in 50 projects, from an
// in-app navigation to the nodes drawn, the longest gap between painted frames meanwhile, and the
// frame rate while panning; the projects list with 500 projects; the detail of a project with
// 2,000 tasks and 20,000 sessions. It prints figures and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver } from "../e2e/support/webdriver";
import { printFigure, printHeading } from "./figures";

/**
 * Writes the records straight into ZandrelDB; calls `done` with "seeded" or the error. With
 * arguments[0] "graph", the graph's records; with "roster", also the roster project's.
 */
const seedScript = `
  const done = arguments[arguments.length - 1];
  const roster = arguments[0] === "roster";
  const request = indexedDB.open("ZandrelDB");
  request.onsuccess = () => {
    const db = request.result;
    const tx = db.transaction(["tasks", "projects", "sessions"], "readwrite");
    const at = new Date();
    const put = (store, record) => tx.objectStore(store).put(record);
    let seed = 42;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const statuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"];
    // Graph: projects 1–50 with tasks 1–1,000; each dependency on an earlier task, most within the project.
    const tasks = [];
    for (let i = 1; i <= 1000; i++) tasks.push({ id: i, title: "Task " + i, status: statuses[i % 6], priority: "medium", projectId: i % 20 === 0 ? undefined : 1 + Math.floor(random() * 50), dependencies: [], createdAt: at, updatedAt: at });
    for (let edges = 0; edges < 1500; ) {
      const task = tasks[1 + Math.floor(random() * 999)];
      const same = tasks.filter((t) => t.id < task.id && t.projectId === task.projectId);
      const pool = random() < 0.7 && same.length ? same : tasks.slice(0, task.id - 1);
      const dependency = pool[Math.floor(random() * pool.length)].id;
      if (!task.dependencies.includes(dependency)) { task.dependencies.push(dependency); edges++; }
    }
    // Project 500 holds tasks 2,001–4,000 (no dependencies) with 20,000 closed sessions and one open.
    if (roster) for (let i = 2001; i <= 4000; i++) tasks.push({ id: i, title: "Roster task " + i, status: statuses[i % 6], priority: "medium", projectId: 500, dependencies: [], createdAt: at, updatedAt: at });
    tasks.forEach((t) => put("tasks", t));
    for (let i = 1; i <= 500; i++) put("projects", { id: i, name: "Project " + i, color: "#00fbfb", type: i % 5 ? "active_project" : "project_idea", createdAt: at });
    if (roster) {
      for (let i = 1; i <= 20000; i++) put("sessions", { id: i, taskId: 2001 + (i % 2000), start: new Date(at - (i + 1) * 60000), end: new Date(at - i * 60000) });
      put("sessions", { id: 20001, taskId: 2001, start: new Date(at - 5000) });
    }
    tx.oncomplete = () => done("seeded");
    tx.onerror = () => done(String(tx.error));
  };`;

/**
 * In the page: navigates in-app to arguments[0], then calls `done` with the milliseconds until
 * arguments[1] (a function body) returns true, and the longest gap between painted frames meanwhile.
 */
const measureScript = `
  const done = arguments[arguments.length - 1];
  const ready = new Function(arguments[1]);
  const start = performance.now();
  let last = start, gap = 0;
  history.pushState({}, "", arguments[0]);
  dispatchEvent(new PopStateEvent("popstate"));
  const frame = () => {
    const now = performance.now();
    gap = Math.max(gap, now - last);
    last = now;
    if (ready()) return done({ ms: Math.round(now - start), gap: Math.round(gap) });
    if (now - start > 60000) return done({ ms: -1, gap: Math.round(gap) });
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

/** In the page: drags the canvas for two seconds with mouse events, one move a frame; calls `done` with frames per second. */
const panScript = `
  const done = arguments[arguments.length - 1];
  const pane = document.querySelector(".react-flow__pane");
  const box = pane.getBoundingClientRect();
  const at = (x, y) => ({ clientX: box.left + x, clientY: box.top + y, bubbles: true, view: window, button: 0 });
  pane.dispatchEvent(new MouseEvent("mousedown", at(400, 300)));
  const start = performance.now();
  let frames = 0;
  const frame = () => {
    const elapsed = performance.now() - start;
    frames++;
    const x = 400 - (elapsed / 2000) * 300;
    window.dispatchEvent(new MouseEvent("mousemove", at(x, 300 - (elapsed / 2000) * 150)));
    if (elapsed < 2000) return requestAnimationFrame(frame);
    window.dispatchEvent(new MouseEvent("mouseup", at(x, 150)));
    done(Math.round((frames * 1000) / elapsed));
  };
  requestAnimationFrame(frame);`;

const graphDrawn = `return document.querySelectorAll(".react-flow__node").length > 0 && !document.querySelector("[data-slot=laying-out]")`;
// The first cards and the tab's count of all 400: far cards are drawn only as the view comes near.
const listDrawn = `return !!document.querySelector("[data-slot=project-card]") && document.querySelector("[data-slot=count-badge]")?.textContent === "400"`;
const detailDrawn = `return !!document.querySelector("[data-slot=task-card]") && document.querySelector("[aria-label=Total_Time_Invested] p")?.textContent !== "00:00:00"`;

interface Engine {
  name: string;
  async: <T>(script: string, ...args: unknown[]) => Promise<T>;
  /** Loads the page again: the records were written behind the page's back. */
  reload(): Promise<void>;
}

/** The light screen each measurement starts from: the new-project form, drawn. */
const neutralShown = `return location.pathname === "/projects/new" && !!document.querySelector("[data-slot=content] form")`;

async function measureAll({ name, async, reload }: Engine) {
  printHeading(`project screens and the graph, ${name}`);
  const seed = async (what: "graph" | "roster") => {
    const seeded = await async<string>(seedScript, what);
    if (seeded !== "seeded") throw new Error(seeded);
    await reload();
  };
  await seed("graph");
  // Each screen twice: the first visit also loads the screen's code.
  for (const visit of ["first visit", "again"]) {
    await async(measureScript, "/projects/new", neutralShown);
    const graph = await async<{ ms: number; gap: number }>(measureScript, "/dependencies", graphDrawn);
    printFigure({ label: `graph drawn (${visit})`, value: graph.ms, unit: "ms", goal: visit === "first visit" ? "≤ 500 ms" : undefined });
    printFigure({ label: "  longest gap between frames meanwhile", value: graph.gap, unit: "ms", goal: "≤ 100 ms" });
  }
  printFigure({ label: "panning the graph", value: await async<number>(panScript), unit: "fps", goal: "≥ 30 fps" });
  await seed("roster");
  for (const [label, path, ready, goals] of [
    ["projects list, 500 projects (400 active)", "/projects", listDrawn, { again: "≤ 150 ms" }],
    ["project detail, 2,000 tasks, 20,000 sessions", "/projects/500", detailDrawn, { "first visit": "≤ 300 ms" }],
  ] as const) {
    for (const visit of ["first visit", "again"] as const) {
      await async(measureScript, "/projects/new", neutralShown);
      const result = await async<{ ms: number; gap: number }>(measureScript, path, ready);
      printFigure({ label: `${label} (${visit})`, value: result.ms, unit: "ms", goal: (goals as Partial<Record<typeof visit, string>>)[visit] });
      printFigure({ label: "  longest gap between frames meanwhile", value: result.gap, unit: "ms" });
    }
  }
}

const server = await startPageServer();
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${server.origin}/dashboard`);
  await page.locator("h1").first().waitFor();
  await measureAll({
    name: "Chromium",
    // The same scripts as under WebDriver: the last argument is the answer's callback.
    async: (script, ...args) => page.evaluate(({ script, args }) => new Promise((resolve) => new Function(script)(...args, resolve)), { script, args }),
    reload: async () => {
      await page.goto(`${server.origin}/projects/new`);
      await page.locator("h1").first().waitFor();
    },
  });
} finally {
  await browser.close();
  await server.stop();
}

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-projects-"));
const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });
try {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  await measureAll({
    name: "the real program (WebKitGTK)",
    async: (script, ...args) => session.executeAsync(script, ...args),
    reload: async () => {
      await session.navigate("zandrel://localhost/projects/new");
      await waitUntil(() => session.execute<boolean>(`return !!document.querySelector("h1") || null`).then((v) => v ?? undefined), "a light screen");
    },
  });
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
