import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { companionProgram, webdriverProgram } from "../support/paths";
import { removeTestHome, waitUntil } from "../support/processes";
import { startWebDriver, type WebDriverServer } from "../support/webdriver";
import { windowsOfClass } from "../support/x11";

// The real window sets its sync folder through the desktop's folder chooser; its own companion
// (the real one, found on the search path) is the one told.
const home = mkdtempSync(join(tmpdir(), "zandrel-sync-window-"));
const programs = join(home, "bin");
const shared = join(home, "Shared folder");
// Where the chooser opens: a folder it would wrongly join shows there.
const userHome = join(home, "home");
let driver: WebDriverServer;

beforeAll(async () => {
  mkdirSync(programs);
  symlinkSync(companionProgram, join(programs, "zandrel-mcp"));
  mkdirSync(shared);
  mkdirSync(userHome);
  driver = await startWebDriver({
    ...process.env,
    PATH: `${programs}:/usr/bin:/bin`,
    HOME: userHome,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
  });
});
afterAll(async () => {
  await driver?.stop();
  await removeTestHome(home);
});

const syncFolder = () =>
  fetch("http://localhost:3456/api/sync-folder").then((r) => r.json() as Promise<{ folder: string | null }>, () => undefined);

/** The chooser the window opened, focused, once it is shown. */
async function focusedChooser() {
  const chooser = await waitUntil(() => windowsOfClass("com.orvenhal.zandrel").find((w) => w.title === "Sync folder"), "the folder chooser");
  execFileSync("xdotool", ["windowfocus", "--sync", String(Number(chooser.id))]);
}
const chooserGone = () => waitUntil(() => !windowsOfClass("com.orvenhal.zandrel").some((w) => w.title === "Sync folder"), "the chooser to close");

describe("the sync folder in the real window", () => {
  it("is chosen in the desktop's folder chooser and set on the window's companion; a cancelled chooser changes nothing", async () => {
    const session = await driver.newSession(webdriverProgram);
    try {
      await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
      await waitUntil(async () => ((await syncFolder())?.folder === null ? true : undefined), "the window's companion");
      await session.clickSettled('a[href="/settings"]');
      const shownFolder = `return document.querySelector("[data-slot=sync-folder]")?.textContent ?? null`;
      expect(await session.until<string>(shownFolder, "the sync section")).toBe("Off: the data stays on this machine only.");

      // Cancelled: nothing is set.
      await session.clickButton("Choose…");
      await focusedChooser();
      execFileSync("xdotool", ["key", "Escape"]);
      await chooserGone();
      expect((await syncFolder())?.folder).toBeNull();

      // The user types the folder's path into the chooser's location field.
      await session.clickButton("Choose…");
      await focusedChooser();
      execFileSync("xdotool", ["key", "ctrl+l"]);
      execFileSync("xdotool", ["type", "--delay", "30", shared]);
      execFileSync("xdotool", ["key", "Return"]);
      await waitUntil(async () => ((await syncFolder())?.folder === shared ? true : undefined), "the folder on the companion");
      await session.until(`return document.querySelector("[data-slot=sync-folder]")?.textContent === arguments[0] || null`, "the folder in the window", shared);
      expect(existsSync(join(shared, "zandrel-sync"))).toBe(true);
      expect(existsSync(join(userHome, "zandrel-sync"))).toBe(false);
    } finally {
      await session.close();
    }
  }, 120_000);
});
