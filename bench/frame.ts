// Frame benchmark in Chromium: the main-thread CPU time of one timer-bar tick with 50 running
// timers and 500 paused tasks, and of one quick-search keystroke over 10,000 tasks. It prints
// figures and asserts nothing.
import type { CDPSession, Page } from "playwright-core";
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { seed, task } from "../e2e/support/seed";

const measured = ["TaskDuration", "ScriptDuration", "LayoutDuration", "RecalcStyleDuration"] as const;
type Costs = Record<(typeof measured)[number], number>;

async function metrics(cdp: CDPSession): Promise<Costs> {
  const { metrics } = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
  return Object.fromEntries(measured.map((name) => [name, metrics.find((m) => m.name === name)!.value])) as Costs;
}

/** Main-thread CPU milliseconds (all tasks, and of them script, layout and style) spent while `work` runs. */
async function costsDuring(cdp: CDPSession, work: () => Promise<void>): Promise<Costs> {
  const before = await metrics(cdp);
  await work();
  const after = await metrics(cdp);
  return Object.fromEntries(measured.map((name) => [name, (after[name] - before[name]) * 1000])) as Costs;
}

async function cpuDuring(cdp: CDPSession, work: () => Promise<void>): Promise<number> {
  return (await costsDuring(cdp, work)).TaskDuration;
}

const breakdown = (c: Costs, per: number) =>
  `(script ${(c.ScriptDuration / per).toFixed(2)}, layout ${(c.LayoutDuration / per).toFixed(2)}, style ${(c.RecalcStyleDuration / per).toFixed(2)})`;

const server = await startPageServer();
const browser = await launchChromium();
try {
  const page: Page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(`${server.origin}/dashboard`);
  const now = Date.now();
  const tasks = Array.from({ length: 10_000 }, (_, i) => {
    const id = i + 1;
    const status = id <= 50 ? "in_progress" : id <= 550 ? "paused" : "not_started";
    return task(id, { title: `Task ${id} ${["alpha", "beta", "gamma", "delta"][id % 4]}`, status });
  });
  const sessions = Array.from({ length: 50 }, (_, i) => ({ id: i + 1, taskId: i + 1, start: now - (i + 1) * 60_000 }));
  await seed(page, { tasks, sessions });

  console.log("frame in Chromium: 10,000 tasks, 50 running timers, 500 paused tasks (main-thread CPU time)");
  for (const mode of ["carousel", "expanded"] as const) {
    await seed(page, { settings: [{ id: 1, key: "timerBarDisplayMode", value: mode }] });
    await page.reload();
    await page.waitForSelector("[data-timer-entry]");
    await page.waitForTimeout(3000); // let the first loads settle
    const seconds = 10;
    const costs = await costsDuring(cdp, () => page.waitForTimeout(seconds * 1000));
    console.log(
      `timer-bar tick, ${mode.padEnd(8)} ${(costs.TaskDuration / seconds).toFixed(2).padStart(8)} ms per tick ${breakdown(costs, seconds)}; all page work over ${seconds} s / ${seconds}`,
    );
  }

  await seed(page, { settings: [{ id: 1, key: "timerBarDisplayMode", value: "carousel" }] });
  await page.reload();
  await page.waitForSelector("[data-timer-entry]");
  await page.waitForTimeout(3000);
  const box = page.getByRole("combobox", { name: "Quick search" });
  await box.click();
  const text = "task 99 gam";
  const keys = await costsDuring(cdp, async () => {
    for (const key of text) {
      await page.keyboard.press(key === " " ? "Space" : key);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
    }
  });
  const idle = await cpuDuring(cdp, () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))));
  console.log(
    `quick-search keystroke       ${(keys.TaskDuration / text.length).toFixed(2).padStart(8)} ms per key ${breakdown(keys, text.length)}; a frame without a key: ${idle.toFixed(2)} ms`,
  );
} finally {
  await browser.close();
  await server.stop();
}
