// Task screens in Chromium with 2,000 tasks, 20,000 sessions and 5 running timers: the dashboard
// fully drawn after navigation, the CPU time of its one-second tick, "Start Timer" until the card
// and the timer bar show it, and the task detail screen of a task with 1,000 sessions. It prints
// figures and asserts nothing.
import type { CDPSession } from "playwright-core";
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { seed, task } from "../e2e/support/seed";

async function taskMs(cdp: CDPSession) {
  const { metrics } = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
  const get = (name: string) => metrics.find((m) => m.name === name)!.value * 1000;
  return { all: get("TaskDuration"), script: get("ScriptDuration") };
}

const server = await startPageServer();
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(`${server.origin}/projects`);
  const now = Date.now();
  const statuses = ["not_started", "paused", "blocked", "partial_done", "done"];
  const tasks = Array.from({ length: 2000 }, (_, i) =>
    task(i + 1, { title: `Task ${i + 1}`, status: i < 5 ? "in_progress" : statuses[i % statuses.length], projectId: (i % 20) + 1 }),
  );
  const projects = Array.from({ length: 20 }, (_, i) => ({ id: i + 1, name: `Project ${i + 1}`, color: "#00fbfb", type: "active_project", createdAt: now }));
  // Task 2000 has 1,000 sessions; the rest are spread over the other tasks; tasks 1 to 5 run.
  const sessions = Array.from({ length: 20_000 }, (_, i) => {
    const taskId = i < 1000 ? 2000 : (i % 1994) + 6;
    return { id: i + 1, taskId, start: now - (i + 2) * 600_000, end: now - (i + 1) * 600_000 };
  });
  for (let i = 1; i <= 5; i++) sessions.push({ id: 20_000 + i, taskId: i, start: now - i * 60_000 } as never);
  await seed(page, { tasks, projects, sessions });

  /** Waits until `selector` shows and the frame after it is painted. */
  const drawn = async (selector: string) => {
    await page.waitForFunction(`document.querySelector(${JSON.stringify(selector)})`, undefined, { polling: "raf" });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  };
  /** Milliseconds from a router navigation, started on the projects screen, until `selector` is drawn. */
  const navigateInApp = async (path: string, selector: string) => {
    await page.goto(`${server.origin}/projects`);
    await page.waitForTimeout(2500);
    const start = Date.now();
    await page.evaluate(`history.pushState({}, "", ${JSON.stringify(path)}); dispatchEvent(new PopStateEvent("popstate"))`);
    await drawn(selector);
    return Date.now() - start;
  };
  const cards = () => page.locator("[data-slot=task-card]").count();
  console.log("task screens in Chromium: 2,000 tasks, 20,000 sessions, 5 running timers");
  for (let run = 0; run < 2; run++) {
    const start = Date.now();
    await page.goto(`${server.origin}/dashboard`);
    await drawn("[data-slot=task-card]");
    if (run === 1) console.log(`dashboard drawn after a page load     ${String(Date.now() - start).padStart(7)} ms (${await cards()} cards)`);
  }
  console.log(`dashboard drawn from another screen   ${String(await navigateInApp("/dashboard", "[data-slot=task-card]")).padStart(7)} ms`);
  await page.waitForTimeout(3000);
  const before = await taskMs(cdp);
  await page.waitForTimeout(10_000);
  const after = await taskMs(cdp);
  console.log(`dashboard one-second tick             ${((after.all - before.all) / 10).toFixed(1).padStart(7)} ms per tick (script ${((after.script - before.script) / 10).toFixed(1)} ms)`);

  const target = page.locator('[data-slot=task-card][data-task-id="6"]');
  await target.scrollIntoViewIfNeeded();
  await target.getByRole("button", { name: /^Actions for/ }).click();
  const clicked = Date.now();
  await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Start Timer" }).click();
  await page.getByRole("region", { name: "Timers" }).locator("[data-slot=timer-position]").filter({ hasText: /\/\d+\)/ }).waitFor();
  console.log(`"Start Timer" until card and bar show it ${String(Date.now() - clicked).padStart(5)} ms`);

  const timeline = "section[aria-label='Session Timeline'] li";
  for (let run = 0; run < 2; run++) {
    const start = Date.now();
    await page.goto(`${server.origin}/tasks/2000`);
    await drawn(timeline);
    if (run === 1) console.log(`task detail, 1,000 sessions, page load ${String(Date.now() - start).padStart(6)} ms`);
  }
  console.log(`task detail from another screen       ${String(await navigateInApp("/tasks/2000", timeline)).padStart(7)} ms`);
} finally {
  await browser.close();
  await server.stop();
}
