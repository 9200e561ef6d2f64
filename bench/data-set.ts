// Fills the real program's database with years of data, so that benchmarks measure it loaded:
// the two sizes below, written into ZandrelDB through the window's own IndexedDB. The page then
// computes its session totals from the sessions, as it does after any write it did not make.
//
// On its own: `npx tsx bench/data-set.ts 10k DIR` fills the database of a program whose
// XDG_DATA_HOME is DIR (run it under a display, for example with scripts/with-display.sh).
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { webdriverProgram } from "../e2e/support/paths";
import { waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";

export const dataSets = {
  "2k": { tasks: 2_000, projects: 20, sessions: 20_000 },
  "10k": { tasks: 10_000, projects: 100, sessions: 200_000 },
} as const;
export type DataSetName = keyof typeof dataSets;

/** Tasks 1 to 5 run; the last task has 1,000 sessions (the task detail's case); the rest share the others. */
export const runningTasks = 5;

const chunk = 20_000;

/** A script for `executeAsync`: answers whether the kept totals account for every session. */
export const totalsKept = `
  const done = arguments[arguments.length - 1];
  const request = indexedDB.open("ZandrelDB");
  request.onerror = () => done(false);
  request.onsuccess = () => {
    const db = request.result;
    const tx = db.transaction(["sessions", "sessionTotals"]);
    const count = tx.objectStore("sessions").count();
    const rows = tx.objectStore("sessionTotals").getAll();
    tx.oncomplete = () => { db.close(); done(rows.result.reduce((sum, row) => sum + row.count, 0) === count.result); };
    tx.onerror = () => { db.close(); done(false); };
  };`;

/**
 * Writes the data set into the page's ZandrelDB (which the page must have opened) in transactions
 * of 20,000 records, reloads the page and waits until its session totals account for every
 * session. Answers the seconds it took.
 */
export async function fillDatabase(session: WebDriverSession, name: DataSetName): Promise<number> {
  const size = dataSets[name];
  const started = Date.now();
  await session.setScriptTimeout(300_000);
  // The page creates (or upgrades) the database; opening it here first would create an empty one.
  await waitUntil(
    () =>
      session
        .executeAsync<boolean>(
          `const done = arguments[arguments.length - 1];
           indexedDB.databases().then((all) => done(all.some((d) => d.name === "ZandrelDB")), () => done(false));`,
        )
        .then((ready) => ready || undefined),
    "the page's ZandrelDB",
  );
  const write = (script: string, from: number, to: number) =>
    session.executeAsync<string>(
      `const [from, to, size, running] = arguments;
       const done = arguments[arguments.length - 1];
       const request = indexedDB.open("ZandrelDB");
       request.onerror = () => done(String(request.error));
       request.onsuccess = () => {
         const db = request.result;
         const now = Date.now();
         const statuses = ["not_started", "paused", "blocked", "partial_done", "done"];
         const tx = db.transaction(["tasks", "projects", "sessions"], "readwrite");
         ${script}
         tx.oncomplete = () => { db.close(); done("written"); };
         tx.onerror = () => { db.close(); done(String(tx.error)); };
       };`,
      from,
      to,
      size,
      runningTasks,
    );
  const check = (answer: string) => {
    if (answer !== "written") throw new Error(`filling ZandrelDB: ${answer}`);
  };
  check(
    await write(
      `for (let i = 0; i < size.projects; i++) tx.objectStore("projects").put({ id: i + 1, name: "Project " + (i + 1), color: "#00fbfb", type: "active_project", createdAt: new Date(now) });
       for (let i = 0; i < size.tasks; i++) tx.objectStore("tasks").put({ id: i + 1, title: "Task " + (i + 1), status: i < running ? "in_progress" : statuses[i % 5], priority: "medium", projectId: (i % size.projects) + 1, dependencies: [], createdAt: new Date(now), updatedAt: new Date(now) });
       for (let i = 1; i <= running; i++) tx.objectStore("sessions").put({ id: size.sessions + i, taskId: i, start: new Date(now - i * 60000) });`,
      0,
      0,
    ),
  );
  for (let from = 0; from < size.sessions; from += chunk) {
    check(
      await write(
        `const others = size.tasks - running - 1;
         for (let i = from; i < to; i++)
           tx.objectStore("sessions").put({ id: i + 1, taskId: i < 1000 ? size.tasks : (i % others) + running + 1, start: new Date(now - (i + 2) * 600000), end: new Date(now - (i + 1) * 600000) });`,
        from,
        Math.min(from + chunk, size.sessions),
      ),
    );
  }
  await session.refresh();
  await waitUntil(
    () =>
      session
        .executeAsync<boolean>(
          totalsKept,
        )
        .then((matches) => matches || undefined),
    "the session totals of the data set",
    600_000,
  );
  return (Date.now() - started) / 1000;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const [name, home] = process.argv.slice(2);
  if (!(name && name in dataSets) || !home) {
    console.error(`usage: npx tsx bench/data-set.ts ${Object.keys(dataSets).join("|")} XDG_DATA_HOME`);
    process.exit(2);
  }
  const dataHome = resolve(home);
  mkdirSync(dataHome, { recursive: true });
  const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: join(dataHome, ".cache") });
  try {
    const session = await driver.newSession(webdriverProgram);
    await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
    const seconds = await fillDatabase(session, name as DataSetName);
    console.log(`filled ${dataHome} with the ${name} data set in ${seconds.toFixed(1)} s`);
    await session.close();
  } finally {
    await driver.stop();
  }
}
