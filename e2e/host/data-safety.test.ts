import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostBuildDir, webdriverProgram } from "../support/paths";
import { removeTestHome, startProgram, waitUntil } from "../support/processes";
import { startWebDriver, type WebDriverServer, type WebDriverSession } from "../support/webdriver";
import { windowsOfClass } from "../support/x11";

// The real program keeping its data safe: backups outside WebKit's storage, the offer to restore
// them when that storage is gone, and one program per user.
const home = mkdtempSync(join(tmpdir(), "zandrel-safety-"));
const storage = join(home, "data/com.orvenhal.zandrel");
const backups = join(storage, "backups");
const env = { ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache"), XDG_CONFIG_HOME: join(home, "config") };
let driver: WebDriverServer;
// The desktop's download folder, where the file chooser opens.
const downloads = join(home, "downloads");

beforeAll(async () => {
  mkdirSync(downloads, { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(join(home, "config/user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  driver = await startWebDriver(env);
});
afterAll(async () => {
  await driver?.stop();
  await removeTestHome(home);
});

async function openWindow(): Promise<WebDriverSession> {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  return session;
}

/** The process ids of `program`, read from /proc. */
const processesOf = (program: string) =>
  readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === program;
    } catch {
      return false;
    }
  });
const programRuns = (program: string) => processesOf(program).length > 0;

/** Adds tasks in one committed transaction, as the page's own writes end up. */
function addTasks(session: WebDriverSession, titles: string[], dependencies: number[] = []) {
  return session.executeAsync<string>(
    `const [titles, dependencies, done] = arguments;
     const request = indexedDB.open("ZandrelDB");
     request.onsuccess = () => {
       const tx = request.result.transaction("tasks", "readwrite");
       const now = new Date();
       for (const title of titles) tx.objectStore("tasks").add({ title, status: "not_started", priority: "medium", dependencies, createdAt: now, updatedAt: now });
       tx.oncomplete = () => { request.result.close(); done("committed"); };
       tx.onerror = () => done(String(tx.error));
     };`,
    titles,
    dependencies,
  );
}

/** Accepts the offer to restore, and waits until the restore has loaded the window afresh. */
async function restoreAndReload(session: WebDriverSession) {
  // The mark is gone once the page has been loaded again.
  await session.execute(`window.beforeRestore = true; return null`);
  await session.clickButton("Restore backup");
  await waitUntil(
    () =>
      session
        .execute<boolean>(`return !window.beforeRestore && document.querySelector("[data-slot=content]") ? true : null`)
        .then((loaded) => loaded ?? undefined, () => undefined),
    "the window loaded afresh",
  );
}

function storeRecords<T>(session: WebDriverSession, store: string) {
  return session.executeAsync<T[]>(
    `const [store, done] = arguments;
     const request = indexedDB.open("ZandrelDB");
     request.onsuccess = () => {
       const all = request.result.transaction(store).objectStore(store).getAll();
       all.onsuccess = () => { request.result.close(); done(all.result); };
     };`,
    store,
  );
}

describe("backups in the real window", () => {
  it("keeps one when the program ends, offers it once WebKit's storage is gone, and restores it when asked", async () => {
    const first = await openWindow();
    expect(await addTasks(first, ["Kept safe", "Also kept"])).toBe("committed");
    // Ended as a logout ends it.
    const [pid] = processesOf(webdriverProgram);
    process.kill(Number(pid), "SIGTERM");
    await waitUntil(() => !programRuns(webdriverProgram), "the program to end");
    await first.close().catch(() => undefined);

    // The backup: compressed JSON of the data, beside WebKit's storage and never in it.
    const files = readdirSync(backups);
    expect(files).toEqual([expect.stringMatching(/^zandrel-\d{8}T\d{6}Z\.json\.gz$/)]);
    const backup = JSON.parse(gunzipSync(readFileSync(join(backups, files[0]!))).toString("utf8"));
    expect(backup.counts.tasks).toBe(2);
    expect(backup.tables.tasks.map((t: { title: string }) => t.title)).toEqual(["Kept safe", "Also kept"]);

    // WebKit's storage is removed while the program is stopped (an update, a cleaning tool).
    for (const entry of readdirSync(storage)) if (entry !== "backups") rmSync(join(storage, entry), { recursive: true, force: true });

    const second = await openWindow();
    try {
      await second.until(`return document.querySelector('[role="alertdialog"]')?.textContent.includes("2 tasks") || null`, "the offer to restore");
      expect(await second.execute<string>(`return document.querySelector('[role="alertdialog"] h2').textContent`)).toBe("Restore your data?");
      // Nothing is restored before the user says so.
      expect(await storeRecords(second, "tasks")).toEqual([]);
      await restoreAndReload(second);
      expect((await storeRecords<{ title: string }>(second, "tasks")).map((t) => t.title)).toEqual(["Kept safe", "Also kept"]);
      expect((await storeRecords<{ action: string }>(second, "activityLogs")).map((a) => a.action)).toEqual(["backup_restored"]);
    } finally {
      await second.close();
    }
    await waitUntil(() => !programRuns(webdriverProgram), "the program to end");

    // With the data back, the next start offers nothing.
    const third = await openWindow();
    try {
      await third.until(`return document.querySelector("[data-slot=content]") ? true : null`, "the dashboard's content");
      expect(await third.execute<boolean>(`return document.querySelector('[role="alertdialog"]') !== null`)).toBe(false);
    } finally {
      await third.close();
    }
  });

  it("exports through the desktop's file chooser, imports the file back, and lists the backups to restore", async () => {
    const session = await openWindow();
    const chooser = (title: string) => waitUntil(() => windowsOfClass("com.orvenhal.zandrel").find((w) => w.title === title), `the ${title} chooser`);
    try {
      await session.clickSettled('a[href="/settings"]');
      await session.clickButton("EXPORT_ALL");
      // The suggested name is taken as it is: the user presses Enter.
      execFileSync("xdotool", ["windowfocus", "--sync", String(Number((await chooser("Export")).id)), "key", "Return"]);
      const saved = await waitUntil(() => readdirSync(downloads).find((f) => /^zandrel-all-\d{4}-\d{2}-\d{2}\.json$/.test(f)), "the saved export");
      const exported = JSON.parse(readFileSync(join(downloads, saved), "utf8"));
      expect(exported.tables.tasks.map((t: { title: string }) => t.title)).toEqual(["Kept safe", "Also kept"]);
      await addTasks(session, ["Made after the export"]);

      await session.clickButton("IMPORT");
      // The user types the file's path into the chooser.
      execFileSync("xdotool", ["windowfocus", "--sync", String(Number((await chooser("Import")).id)), "type", "--delay", "30", join(downloads, saved)]);
      execFileSync("xdotool", ["key", "Return"]);
      await session.until(`return document.querySelector('[role="alertdialog"]')?.textContent.includes(arguments[0] + " holds 2 tasks") || null`, "the import's confirmation", saved);
      await session.execute(`window.beforeImport = true; return null`);
      await session.clickButton("Confirm Import");
      await waitUntil(
        () =>
          session
            .execute<boolean>(`return !window.beforeImport && location.pathname === "/dashboard" && document.querySelector("[data-slot=content]") ? true : null`)
            .then((loaded) => loaded ?? undefined, () => undefined),
        "the window loaded afresh",
      );
      expect((await storeRecords<{ title: string }>(session, "tasks")).map((t) => t.title)).toEqual(["Kept safe", "Also kept"]);
      expect((await storeRecords<{ action: string }>(session, "activityLogs")).map((a) => a.action)).toEqual(["backup_restored", "data_imported"]);

      // The data the import replaced was kept as a backup, listed with the rest, newest first.
      await session.clickSettled('a[href="/settings"]');
      await session.clickButton("RESTORE_BACKUP");
      const listed = await session.until<string[]>(
        `const items = [...document.querySelectorAll('[aria-label="Backups"] li')].map((li) => li.textContent);
         return items.length === 2 ? items : null;`,
        "the two backups",
      );
      expect(listed[0]).toContain("3 tasks");
      expect(listed[1]).toContain("2 tasks");
      if (process.env.SCREENSHOT_DIR) writeFileSync(join(process.env.SCREENSHOT_DIR, "backups-window.png"), await session.screenshot());
      await session.clickSettled('[aria-label="Backups"] li button');
      await session.until(`return document.querySelector('[role="alertdialog"] h2')?.textContent === "Restore this backup?" || null`, "the restore's confirmation");
      await session.clickButton("Cancel");
      expect((await storeRecords(session, "tasks")).length).toBe(2);
    } finally {
      await session.close();
    }
    await waitUntil(() => !programRuns(webdriverProgram), "the program to end");
  });
});

describe("another tool's file", () => {
  it("imports a todo.txt picked in the desktop's file chooser, after its preview", async () => {
    const file = join(downloads, "todo.txt");
    writeFileSync(file, "(A) Call the printer shop +Office @phone due:2027-01-08\nx 2026-12-01 Renew the domain +Office\n");
    const session = await openWindow();
    try {
      await session.clickSettled('a[href="/settings"]');
      await session.clickButton("IMPORT_FROM");
      const chooser = await waitUntil(() => windowsOfClass("com.orvenhal.zandrel").find((w) => w.title === "Import from another tool"), "the chooser");
      execFileSync("xdotool", ["windowfocus", "--sync", String(Number(chooser.id)), "type", "--delay", "30", file]);
      execFileSync("xdotool", ["key", "Return"]);
      await session.until(
        `return document.querySelector('[role="dialog"]')?.textContent.includes("Will add: 2 tasks, 1 project, 0 sessions, 0 dependencies") || null`,
        "the preview",
      );
      await session.clickButton("Import");
      const imported = ["Call the printer shop", "Renew the domain"];
      const tasks = await waitUntil(async () => {
        const stored = (await storeRecords<{ title: string; status: string; priority: string }>(session, "tasks")).filter((t) => imported.includes(t.title));
        return stored.length === 2 ? stored : undefined;
      }, "the imported tasks");
      expect(tasks.map(({ title, status, priority }) => [title, status, priority])).toEqual([
        ["Call the printer shop", "not_started", "high"],
        ["Renew the domain", "done", "medium"],
      ]);
      expect((await storeRecords<{ name: string }>(session, "projects")).map((p) => p.name)).toContain("Office");
    } finally {
      await session.close();
    }
    await waitUntil(() => !programRuns(webdriverProgram), "the program to end");
  }, 180_000);
});

describe("a backup after a deletion", () => {
  it("restores a task whose dependency was deleted, keeping the deleted task's id among its dependencies", async () => {
    // A fresh start: no data, no backups.
    rmSync(storage, { recursive: true, force: true });
    const first = await openWindow();
    try {
      expect(await addTasks(first, ["Depended on"])).toBe("committed");
      const [dependedOn] = await storeRecords<{ id: number }>(first, "tasks");
      expect(await addTasks(first, ["Dependent"], [dependedOn!.id])).toBe("committed");
      // Loaded afresh, the dashboard shows both; the first is deleted from its card as a user does.
      await first.refresh();
      await first.clickSettled('[aria-label="Actions for Depended on"]');
      // The menu's row: its icon's name is part of its text.
      await first.until(
        `const row = [...document.querySelectorAll("[data-radix-popper-content-wrapper] button")].find((b) => b.textContent.endsWith("Delete Task"));
         if (row) row.dataset.pick = "delete-task";
         return row ? true : null;`,
        "the card's menu",
      );
      await first.clickSettled('[data-pick="delete-task"]');
      await first.clickButton("Delete");
      await first.until(`return document.querySelector('[aria-label="Actions for Depended on"]') ? null : true`, "the card to go");
      // Ended as a logout ends it, with its exit backup.
      const [pid] = processesOf(webdriverProgram);
      process.kill(Number(pid), "SIGTERM");
      await waitUntil(() => !programRuns(webdriverProgram), "the program to end");
    } finally {
      await first.close().catch(() => undefined);
    }

    // The exit backup holds the dependent task with the id it depended on.
    const [file] = readdirSync(backups);
    const backup = JSON.parse(gunzipSync(readFileSync(join(backups, file!))).toString("utf8"));
    expect(backup.tables.tasks).toEqual([expect.objectContaining({ title: "Dependent", dependencies: [expect.any(Number)] })]);
    const deletedId = backup.tables.tasks[0].dependencies[0] as number;

    for (const entry of readdirSync(storage)) if (entry !== "backups") rmSync(join(storage, entry), { recursive: true, force: true });
    const second = await openWindow();
    try {
      await second.until(`return document.querySelector('[role="alertdialog"]')?.textContent.includes("1 task") || null`, "the offer to restore");
      await restoreAndReload(second);
      const tasks = await storeRecords<{ id: number; title: string; dependencies: number[] }>(second, "tasks");
      expect(tasks.map((t) => [t.title, t.dependencies])).toEqual([["Dependent", [deletedId]]]);
      // Its detail screen opens, the missing task left out of what it shows.
      await second.navigate(`zandrel://localhost/tasks/${tasks[0]!.id}`);
      await second.until(`return document.querySelector('[aria-label="Graph Dependencies"]') ? true : null`, "the task's dependencies");
      expect(await second.execute<number>(`return document.querySelectorAll('[data-relation="blocked-by"]').length`)).toBe(0);
    } finally {
      await second.close();
    }
    await waitUntil(() => !programRuns(webdriverProgram), "the program to end");
    // Two starts of the real window and a restore: well past the usual limit on a loaded machine.
  }, 240_000);
});

describe("one program per user", () => {
  it("a second start brings the running window to the front and ends at once with status 0", async () => {
    const program = join(hostBuildDir, "zandrel");
    // No companion on the search path: this window keeps to itself.
    const programEnv = { ...env, PATH: "/usr/bin:/bin" };
    const first = await startProgram(program, [], null, programEnv);
    try {
      await waitUntil(() => existsSync(join(storage, "instance.socket")) || undefined, "the running program's socket");
      await waitUntil(() => (windowsOfClass("com.orvenhal.zandrel").length > 0 ? true : undefined), "its window");

      const second = spawn(program, [], { env: programEnv, stdio: ["ignore", "pipe", "pipe"] });
      let said = "";
      second.stderr!.on("data", (chunk: Buffer) => (said += chunk.toString()));
      const status = await new Promise<number | null>((resolve) => second.on("exit", (code) => resolve(code)));
      expect(status).toBe(0);
      expect(said).toContain("Zandrel is already running: its window is brought to the front.");
      expect(first.process.exitCode).toBeNull();
      expect(windowsOfClass("com.orvenhal.zandrel")).toHaveLength(1);
    } finally {
      await first.stop();
    }
    // Ended by SIGTERM the way the window's close ends it: status 0, and the socket is gone.
    expect(first.process.exitCode).toBe(0);
    expect(existsSync(join(storage, "instance.socket"))).toBe(false);
  });
});
