import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { webdriverProgram } from "../support/paths";
import { removeTestHome, waitUntil } from "../support/processes";
import { startWebDriver, type WebDriverServer, type WebDriverSession } from "../support/webdriver";

// The real program's automatic backups when things go wrong: a page that never answers, a file
// size limit, a write that fails while the window is open, and an X server that goes away.
const home = mkdtempSync(join(tmpdir(), "zandrel-backups-"));
const backups = join(home, "data/com.orvenhal.zandrel/backups");
const env = { ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache"), XDG_CONFIG_HOME: join(home, "config"), PATH: "/usr/bin:/bin" };
let driver: WebDriverServer;
// What the programs WebKitWebDriver starts say on its standard error.
let said = "";

beforeAll(async () => {
  driver = await startWebDriver(env);
  driver.process.stderr!.on("data", (chunk: Buffer) => (said += chunk.toString()));
});
afterAll(async () => {
  await driver?.stop();
  await removeTestHome(home);
});

/** /proc/PID/stat: the process's name and its parent. */
function stat(pid: string): { name: string; parent: string } | undefined {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
    return { name, parent: text.slice(text.lastIndexOf(")") + 2).split(" ")[1]! };
  } catch {
    return undefined;
  }
}
const allProcesses = () => readdirSync("/proc").filter((pid) => /^\d+$/.test(pid));
const programOf = (server: WebDriverServer) =>
  allProcesses().find((pid) => stat(pid)?.parent === String(server.process.pid) && readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === webdriverProgram);
const webProcessesOf = (program: string) => allProcesses().filter((pid) => stat(pid)?.parent === program && stat(pid)?.name.startsWith("WebKitWebProces"));
const runs = (pid: string) => stat(pid) !== undefined && !readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z ");

async function openWindow(server: WebDriverServer): Promise<{ session: WebDriverSession; program: string }> {
  const session = await server.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  return { session, program: await waitUntil(() => programOf(server), "the program's process") };
}

/** Adds tasks in one committed transaction, as the page's own writes end up. */
function addTasks(session: WebDriverSession, titles: string[]) {
  return session.executeAsync<string>(
    `const [titles, done] = arguments;
     const request = indexedDB.open("ZandrelDB");
     request.onsuccess = () => {
       const tx = request.result.transaction("tasks", "readwrite");
       const now = new Date();
       for (const title of titles) tx.objectStore("tasks").add({ title, status: "not_started", priority: "medium", dependencies: [], createdAt: now, updatedAt: now });
       tx.oncomplete = () => { request.result.close(); done("committed"); };
       tx.onerror = () => done(String(tx.error));
     };`,
    titles,
  );
}

const backupFiles = () => (existsSync(backups) ? readdirSync(backups).sort() : []);
const tasksIn = (file: string) => JSON.parse(gunzipSync(readFileSync(join(backups, file))).toString("utf8")).tables.tasks.map((t: { title: string }) => t.title);

describe("the real program's backups", () => {
  it("removes unfinished backup files at start, and ends within its time limit when the page never answers", async () => {
    mkdirSync(backups, { recursive: true });
    // Left by a program killed while it wrote.
    writeFileSync(join(backups, "zandrel-20261215T090000Z.json.gz.Xy12Ab"), "");
    const { session, program } = await openWindow(driver);
    expect(backupFiles()).toEqual([]);
    expect(await addTasks(session, ["Stuck"])).toBe("committed");
    const stopped = webProcessesOf(program);
    expect(stopped.length).toBeGreaterThan(0);
    try {
      for (const pid of stopped) process.kill(Number(pid), "SIGSTOP");
      process.kill(Number(program), "SIGTERM");
      // The limit is 20 s; a loaded machine gets a generous margin.
      await waitUntil(() => !runs(program), "the program to end without its page", 90_000);
    } finally {
      for (const pid of stopped) if (runs(pid)) process.kill(Number(pid), "SIGKILL");
    }
    await session.close().catch(() => undefined);
    expect(said).toContain("the backup could not be written: the page did not hand over its data within 20 s");
    expect(backupFiles()).toEqual([]);
  });

  it("keeps running past a file size limit, shows the failed backup in the window, then the last backup once one is written", async () => {
    const { session, program } = await openWindow(driver);
    const limit = (size: string) => execFileSync("prlimit", ["--pid", program, `--fsize=${size}:unlimited`]);
    const activity = () =>
      session.executeAsync<{ action: string; detail?: string }[]>(
        `const done = arguments[0];
         const request = indexedDB.open("ZandrelDB");
         request.onsuccess = () => {
           const all = request.result.transaction("activityLogs").objectStore("activityLogs").getAll();
           all.onsuccess = () => { request.result.close(); done(all.result); };
         };`,
      );
    try {
      expect(await addTasks(session, ["Kept", "Also kept"])).toBe("committed");
      await session.clickSettled('a[href="/settings"]');
      await session.until(`return document.querySelector("[data-slot=last-backup]")?.textContent === "Last backup: none yet" || null`, "no backup yet");

      // No byte may be written: the daily backup (its check run now) fails, and says so.
      limit("0");
      process.kill(Number(program), "SIGUSR1");
      const toast = await session.until<string>(
        `return [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent).find((t) => t.includes("Backup failed:")) ?? null`,
        "the failed backup's toast",
      );
      expect(toast).toContain("File too large");
      const failed = await waitUntil(async () => (await activity()).find((a) => a.action === "backup_failed"), "the failed backup's activity entry");
      expect(failed.detail).toContain("File too large");
      expect(runs(program)).toBe(true);
      expect(backupFiles()).toEqual([]);

      // Without the limit the next one is written, and the panel shows it at once.
      limit("unlimited");
      process.kill(Number(program), "SIGUSR1");
      const [written] = await waitUntil(() => (backupFiles().length ? backupFiles() : undefined), "the daily backup");
      expect(tasksIn(written!)).toEqual(expect.arrayContaining(["Kept", "Also kept"]));
      const shown = await session.execute<string>(
        `return new Date(arguments[0]).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" })`,
        written!.replace(/^zandrel-(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z.*$/, "$1-$2-$3T$4:$5:$6Z"),
      );
      await session.until(`return document.querySelector("[data-slot=last-backup]")?.textContent === arguments[0] || null`, "the last backup's time", `Last backup: ${shown}`);
    } finally {
      // Ending under the limit: the exit backup fails, is logged, and ends nothing early.
      if (runs(program)) {
        limit("0");
        process.kill(Number(program), "SIGTERM");
      }
      await waitUntil(() => !runs(program), "the program to end");
      await session.close().catch(() => undefined);
    }
    expect(said).toMatch(/the backup could not be written: .*File too large/);
    expect(backupFiles()).toHaveLength(1);
  });

  // The page's own process holds a connection to the display as well and ends with the X server,
  // usually before it can answer: the program must still take the exit backup's way (a backup,
  // or the reason there is none), not vanish from inside Xlib.
  it("takes the exit backup's way when the X server goes away, then ends", async () => {
    const display = await startXServer();
    const server = await startWebDriver({ ...env, DISPLAY: display.name });
    let output = "";
    server.process.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    try {
      const { session, program } = await openWindow(server);
      const before = backupFiles();
      expect(await addTasks(session, ["Saved from the dark"])).toBe("committed");
      display.process.kill("SIGTERM");
      await waitUntil(() => !runs(program), "the program to end", 90_000);
      expect(output).toContain("the connection to the display was lost");
      const added = backupFiles().filter((f) => !before.includes(f));
      if (added.length) expect(tasksIn(added[0]!)).toContain("Saved from the dark");
      else expect(output).toContain("the backup could not be written: the page did not hand over its data");
    } finally {
      await server.stop();
      display.process.kill("SIGKILL");
    }
  });
});

/** A private X server: the number it chose, as a DISPLAY value. */
function startXServer(): Promise<{ name: string; process: ChildProcess }> {
  const server = spawn("Xvfb", ["-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x800x24"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  return new Promise((resolve, reject) => {
    let number = "";
    server.stdio[3]!.on("data", (chunk: Buffer) => {
      number += chunk.toString();
      if (number.includes("\n")) resolve({ name: `:${number.trim()}`, process: server });
    });
    server.on("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it was ready`)));
  });
}
