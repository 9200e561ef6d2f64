import { execFile } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { repositoryRoot, webdriverProgram } from "../support/paths";
import { removeTestHome, startProgram, waitUntil, type Started } from "../support/processes";
import { startWebDriver, type WebDriverSession } from "../support/webdriver";

// The real window on private buses: python-dbusmock's logind on a bus the program takes for its
// system bus, and a mock of GNOME's idle monitor on its session bus. The mocks' signals stand for
// the user leaving and coming back, and for the machine's sleep.

const home = mkdtempSync(join(tmpdir(), "zandrel-time-away-"));
const run = promisify(execFile);
let sessionBus: Started & { address: string };
let systemBus: Started & { address: string };
const mocks: Started[] = [];

async function startBus(): Promise<Started & { address: string }> {
  const daemon = await startProgram("dbus-daemon", ["--session", "--nofork", "--print-address=1"], /^(unix:\S+)/m);
  return { ...daemon, address: daemon.match[1]! };
}

const busEnv = () => ({ ...process.env, DBUS_SESSION_BUS_ADDRESS: sessionBus.address, DBUS_SYSTEM_BUS_ADDRESS: systemBus.address });

/** Calls a method of a mock with gdbus; answers gdbus's printed result. */
async function mockCall(system: boolean, name: string, path: string, method: string, ...args: string[]): Promise<string> {
  const { stdout } = await run("gdbus", ["call", system ? "--system" : "--session", "--dest", name, "--object-path", path, "--method", method, ...args], { env: busEnv() });
  return stdout.trim();
}
const idleMonitor = (method: string, ...args: string[]) => mockCall(false, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", method, ...args);
const logind = (method: string, ...args: string[]) => mockCall(true, "org.freedesktop.login1", "/org/freedesktop/login1", method, ...args);
const callsOf = (method: string) => idleMonitor("org.freedesktop.DBus.Mock.GetMethodCalls", method);
const watchFired = (id: number) => idleMonitor("org.freedesktop.DBus.Mock.EmitSignal", "org.gnome.Mutter.IdleMonitor", "WatchFired", "u", `[<uint32 ${id}>]`);
const prepareForSleep = (sleeping: boolean) => logind("org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", `[<${sleeping}>]`);
const inhibitors = () => logind("org.freedesktop.login1.Manager.ListInhibitors");

beforeAll(async () => {
  sessionBus = await startBus();
  systemBus = await startBus();
  // Debian's own Python: it has python3-dbusmock and the D-Bus bindings. A mock is ready once it answers.
  mocks.push(await startProgram("/usr/bin/python3", ["-m", "dbusmock", "--template", "logind"], null, busEnv()));
  mocks.push(await startProgram("/usr/bin/python3", ["-m", "dbusmock", "--template", join(repositoryRoot, "e2e/support/mutter-idle-monitor.py")], null, busEnv()));
  await waitUntil(() => inhibitors().then(() => true, () => undefined), "logind's mock");
  await waitUntil(() => callsOf("GetIdletime").then(() => true, () => undefined), "the idle monitor's mock");
});
afterAll(async () => {
  for (const mock of mocks) await mock.stop();
  await sessionBus?.stop();
  await systemBus?.stop();
  await removeTestHome(home);
});

/** Reads a table of the window's database. */
const table = <T>(session: WebDriverSession, name: string) =>
  session.executeAsync<T[]>(
    `const done = arguments[arguments.length - 1];
     const open = indexedDB.open("ZandrelDB");
     open.onsuccess = () => {
       const all = open.result.transaction(arguments[0]).objectStore(arguments[0]).getAll();
       all.onsuccess = () => { done(all.result.map((r) => JSON.parse(JSON.stringify(r)))); open.result.close(); };
     };`,
    name,
  );

interface StoredSession {
  id: number;
  taskId: number;
  start: string;
  end?: string;
}

describe("time away in the real window", () => {
  it("asks after idle time reported by GNOME's idle monitor and after a sleep, and discards the time away", async () => {
    const storage = mkdtempSync(join(home, "storage-"));
    const driver = await startWebDriver({
      ...busEnv(),
      PATH: "/usr/bin:/bin",
      XDG_DATA_HOME: join(storage, "data"),
      XDG_CACHE_HOME: join(storage, "cache"),
      XDG_CONFIG_HOME: join(storage, "config"),
    });
    try {
      const session = await driver.newSession(webdriverProgram);
      await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
      // A task whose timer has run for an hour, written as the companion's events would be.
      await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const open = indexedDB.open("ZandrelDB");
         open.onsuccess = () => {
           const tx = open.result.transaction(["tasks", "sessions", "sessionTotals", "timeTotals"], "readwrite");
           const now = new Date();
           tx.objectStore("tasks").put({ id: 1, title: "Write report", status: "in_progress", priority: "medium", dependencies: [], createdAt: now, updatedAt: now });
           tx.objectStore("sessions").put({ id: 1, taskId: 1, start: new Date(now.getTime() - 3600000) });
           tx.objectStore("sessionTotals").clear();
           tx.objectStore("timeTotals").clear();
           tx.oncomplete = () => { open.result.close(); done(true); };
         };`,
      );
      await session.refresh();
      await session.until(`return document.querySelector('[aria-label="Timers"] button[aria-label="Pause Write report"]') ? true : null`, "the running timer");

      // Timers run: the window holds off the machine's sleep, and watches for 10 minutes of idle time.
      await waitUntil(async () => ((await inhibitors()).includes("'Zandrel'") ? true : undefined), "the sleep inhibitor");
      expect(await inhibitors()).toContain("('sleep', 'Zandrel', 'Noting when time away begins', 'delay'");
      await waitUntil(async () => ((await callsOf("AddIdleWatch")).includes("uint64 600000") ? true : undefined), "the idle watch");

      const before = Date.now();
      await watchFired(1);
      const after = Date.now();
      await waitUntil(async () => ((await callsOf("AddUserActiveWatch")).includes("uint64") ? true : undefined), "the active watch");
      await watchFired(2);
      await session.until(`return document.querySelector('[role=alertdialog]')?.textContent.includes("You were away") || null`, "the question");
      expect(await session.execute<string>(`return document.querySelector('[role=alertdialog] ul').textContent`)).toBe("Write report");

      await session.clickButton("Discard the time away");
      const sessions = await waitUntil(async () => {
        const all = await table<StoredSession>(session, "sessions");
        return all.length === 2 ? all : undefined;
      }, "the new session");
      // The time away began at the last input: 20 minutes before the watch fired.
      const end = Date.parse(sessions[0]!.end!);
      expect(end).toBeGreaterThanOrEqual(before - 20 * 60_000 - 1000);
      expect(end).toBeLessThanOrEqual(after - 20 * 60_000 + 1000);
      expect(sessions[1]).toMatchObject({ taskId: 1 });
      expect(sessions[1]!.end).toBeUndefined();
      expect(Date.parse(sessions[1]!.start)).toBeGreaterThanOrEqual(after);
      await session.until(`return document.querySelector('[role=alertdialog]') ? null : true`, "the question to close");

      // A sleep: the window notes its start and lets the machine sleep; waking asks again.
      const slept = Date.now();
      await prepareForSleep(true);
      await waitUntil(async () => ((await inhibitors()).includes("'Zandrel'") ? undefined : true), "the inhibitor's release");
      const away = await table<{ key: string; value: { absence?: { start: string } } }>(session, "syncState");
      expect(Date.parse(away.find((row) => row.key === "timeAway")!.value.absence!.start)).toBeGreaterThanOrEqual(slept - 1000);
      await prepareForSleep(false);
      await session.until(`return document.querySelector('[role=alertdialog]')?.textContent.includes("You were away") || null`, "the question after the sleep");
      // Awake with a timer running: the inhibitor is taken again.
      await waitUntil(async () => ((await inhibitors()).includes("'Zandrel'") ? true : undefined), "the sleep inhibitor again");
      await session.clickButton("Keep the time");
      await session.until(`return document.querySelector('[role=alertdialog]') ? null : true`, "the question to close");
      expect((await table<StoredSession>(session, "sessions")).map((s) => s.end === undefined)).toEqual([false, true]);
      await session.close().catch(() => undefined);
    } finally {
      await driver.stop();
    }
    // The real window starts slowly on a loaded two-core machine.
  }, 240_000);
});
