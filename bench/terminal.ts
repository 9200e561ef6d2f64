// The terminal in Chromium with 10,000 tasks: the time from Enter to the prompt after the last
// line printed, for `tasks` (10,000 rows), `task N` and `start N`, and the longest main-thread task
// meanwhile. It prints figures and asserts nothing.
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { seed, task } from "../e2e/support/seed";
import { row } from "./bench-page";

const server = await startPageServer();
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${server.origin}/projects/new`);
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
  // The first sound cue of a session also creates the browser's audio context: a second start shows the usual cost.
  for (const line of ["tasks", "task 5000", "start 5003", "start 5009", "task 5003"]) {
    await page.keyboard.type(line);
    while ((await lastRow()) !== `${prompt} ${line}`) await page.waitForTimeout(10);
    // In the page: long tasks while the command runs, and the time from the Enter key to the
    // moment the console's rows first show the next prompt (before that frame is painted).
    await page.evaluate((p) => {
      const rows = document.querySelector(".xterm-rows")!;
      const watched = { longest: 0, ms: 0, start: 0, observers: [] as { disconnect(): void }[] };
      const longTasks = new PerformanceObserver((list) => list.getEntries().forEach((e) => (watched.longest = Math.max(watched.longest, e.duration))));
      longTasks.observe({ type: "longtask" });
      const drawn = new MutationObserver(() => {
        const last = [...rows.children].map((r) => r.textContent!.replace(/\u00a0/g, " ").trimEnd()).filter((t) => t !== "").at(-1);
        if (watched.start && !watched.ms && last === p) watched.ms = performance.now() - watched.start;
      });
      drawn.observe(rows, { childList: true, subtree: true, characterData: true });
      window.addEventListener("keydown", () => (watched.start = performance.now()), { once: true, capture: true });
      watched.observers = [longTasks, drawn];
      (window as unknown as { watched: typeof watched }).watched = watched;
    }, prompt);
    await page.keyboard.press("Enter");
    while ((await lastRow()) !== prompt) await page.waitForTimeout(5);
    await page.waitForTimeout(200);
    const { ms, longest } = await page.evaluate(() => {
      const { watched } = window as unknown as { watched: { longest: number; ms: number; observers: { disconnect(): void }[] } };
      watched.observers.forEach((o) => o.disconnect());
      return watched;
    });
    row(`${line}: Enter to the next prompt printed`, ms);
    row("  longest main-thread task meanwhile", longest);
  }
} finally {
  await browser.close();
  await server.stop();
}
