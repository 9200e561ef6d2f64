// The terminal in Chromium with 10,000 tasks: the time from Enter to the prompt after the last
// line printed (polled from here, so a few milliseconds of polling are included), for `tasks` (10,000 rows), `task N` and `start N`, and the longest main-thread task
// meanwhile. It prints figures and asserts nothing.
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { seed, task } from "../e2e/support/seed";
import { row } from "./bench-page";

const server = await startPageServer();
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${server.origin}/analytics`);
  const statuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"];
  await seed(page, { tasks: Array.from({ length: 10_000 }, (_, i) => task(i + 1, { title: `Task number ${i + 1}`, status: statuses[i % 6] })) });
  await page.reload();
  await page.locator("h1").first().waitFor();
  await page.keyboard.press("Control+k");
  const prompt = "ZANDREL_OS@Operator-01$";
  const lastRow = () =>
    page.evaluate(() => [...document.querySelectorAll(".xterm-rows > div")].map((r) => r.textContent!.replace(/\u00a0/g, " ").trimEnd()).filter((t) => t !== "").at(-1));
  await page.waitForFunction(
    (p) => [...document.querySelectorAll(".xterm-rows > div")].map((r) => r.textContent!.replace(/\u00a0/g, " ").trimEnd()).filter((t) => t !== "").at(-1) === p,
    prompt,
  );

  console.log("terminal in Chromium, 10,000 tasks");
  for (const line of ["tasks", "task 5000", "start 5003", "task 5003"]) {
    await page.keyboard.type(line);
    while ((await lastRow()) !== `${prompt} ${line}`) await page.waitForTimeout(10);
    // Long tasks while the command runs, as the browser reports them.
    await page.evaluate(() => {
      const state = { longest: 0, observer: undefined as PerformanceObserver | undefined };
      state.observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => (state.longest = Math.max(state.longest, e.duration))));
      state.observer.observe({ type: "longtask" });
      (window as unknown as { watched: typeof state }).watched = state;
    });
    const start = performance.now();
    await page.keyboard.press("Enter");
    while ((await lastRow()) !== prompt) await page.waitForTimeout(2);
    const ms = performance.now() - start;
    const longest = await page.evaluate(() => {
      const { watched } = window as unknown as { watched: { longest: number; observer: PerformanceObserver } };
      watched.observer.disconnect();
      return watched.longest;
    });
    row(`${line}: Enter to the next prompt drawn`, ms);
    row("  longest main-thread task meanwhile", longest);
  }
} finally {
  await browser.close();
  await server.stop();
}
