// Sync benchmark in Debian's Chromium: replaying an outbox of 10,000 changes to the real companion
// server, and merging a snapshot of 10,000 tasks and 200,000 sessions, first into an empty
// database, then again into the database that now holds them (what every start does). Each
// prints its time and how long the main thread was held meanwhile, beside the same for only
// receiving the snapshot, all at once and paced as the companion sends it. It asserts nothing.
// SYNC_BENCH_CHANGES sets the size of the outbox.
import { startCompanion } from "../e2e/support/companion";
import { openBenchPage, row } from "./bench-page";

const bench = await openBenchPage();
const companion = await startCompanion([], { ZANDREL_ALLOW_ORIGIN: bench.origin });
const { run } = bench;
type Watched = { ms: number; longestTaskMs: number; tasksOver50Ms: number; longestGapMs: number };
const report = (label: string, { ms, longestTaskMs, tasksOver50Ms, longestGapMs }: Watched, records?: number, unit?: string) => {
  row(label, ms, records, unit);
  row(`  longest main-thread task meanwhile (${tasksOver50Ms} over 50 ms)`, longestTaskMs);
  row("  longest wait for a timer meanwhile", longestGapMs);
};
try {
  console.log("sync in Chromium");
  const queued = await run("queueOffline", Number(process.env.SYNC_BENCH_CHANGES ?? 10_000) / 2, Number(process.env.SYNC_BENCH_CHANGES ?? 10_000) / 2);
  report(`outbox replay of ${queued.toLocaleString("en")} changes`, await run<Watched>("replay", companion.port), queued, "change");

  await run("emptyDatabase");
  const tasks = await run<unknown[]>("serverTasks", 10_000);
  const sessions = await run<unknown[]>("serverSessions", 200_000, 10_000);
  const snapshot = JSON.stringify({ tasks, sessions });
  // Handed over at once, a body this large holds the browser's main thread in a task of its own,
  // whatever the page does with it; the companion sends it in paced pieces.
  bench.setSnapshot(snapshot, false);
  report("receiving that snapshot at once, doing nothing", await run<Watched>("bodyWatched", bench.snapshotPort));
  bench.setSnapshot(snapshot);
  report("receiving it paced, as the companion sends it", await run<Watched>("bodyWatched", bench.snapshotPort));
  report("snapshot merge into an empty database", await run<Watched>("snapshotWatched", bench.snapshotPort), 210_000, "record");
  report("the same snapshot merged again (every start)", await run<Watched>("snapshotWatched", bench.snapshotPort), 210_000, "record");
} finally {
  await bench.close();
  await companion.dispose();
}
