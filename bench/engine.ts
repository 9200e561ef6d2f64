// Engine benchmark: the page's logic over a large database in Debian's Chromium. It prints
// milliseconds per operation and per record, and asserts nothing.
import { openBenchPage, row } from "./bench-page";

const bench = await openBenchPage();
const { run, best } = bench;
try {
  const seedMs = await run("seed", 10_000, 100, 200_000);
  console.log("engine in Chromium over 10,000 tasks, 100 projects, 200,000 sessions (best of several runs)");
  row("seeding (bulk add)", seedMs, 210_100);
  row("liveStats, full recount (before kept totals)", await best(3, "fullRecount"), 210_100);
  row("liveStats from the kept totals", await best(5, "liveStats"), 210_100);
  row("liveStats held live: a session added until shown", await best(5, "liveStatsAfterChange", 17));
  await bench.page.reload();
  await bench.page.waitForFunction(() => document.title === "ready");
  row("liveStats, first call after a page load", await run("liveStats"), 210_100);
  row("startTask, call to commit", await best(5, "startTask", 17));
  row("terminal: task N", await best(5, "terminal", 0, 4321));
  // Each start opens a session on a task that has none, after pausing it again.
  let startMs = Infinity;
  for (let i = 0; i < 5; i++) {
    startMs = Math.min(startMs, await run("terminal", 1, 4000 + i));
    await run("terminal", 2, 4000 + i);
  }
  row("terminal: start N", startMs);
  row("terminal: tasks, 10,000 rows (nothing drawn)", await best(3, "terminal", 3, 0));
  row("wouldCreateCycle on a 100,000-task chain", await best(5, "cycleChain", 100_000), 100_000, "task");
  row("applying 1,000 task_updated events", await best(3, "applyTaskUpdated", 1000), 1000, "event");
  bench.setSnapshot(JSON.stringify({ tasks: await run<unknown[]>("serverTasks", 10_000) }));
  row("pullSnapshot of 10,000 tasks", await best(3, "snapshot", bench.snapshotPort), 10_000, "task");
} finally {
  await bench.close();
}
