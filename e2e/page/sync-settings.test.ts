import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { freePort } from "../support/processes";
import { seed } from "../support/seed";
import { typeInto } from "../support/typing";

// The settings section "SYNC" in Chromium against a real companion, with a temporary folder to
// share. There is no desktop folder chooser here: the path is typed.
const view = browserPage();
let companion: Companion;
let folder: string;
let page: Page;

beforeEach(async () => {
  folder = mkdtempSync(join(tmpdir(), "zandrel-sync-settings-"));
  companion = await startCompanion(["--allow-origin", view.origin]);
  page = view.page;
});
afterEach(async () => {
  await companion?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

interface SyncStatus {
  folder: string | null;
  device: { id: string; name: string };
  error: string | null;
}
const syncStatus = async () => (await (await fetch(`${companion.base}/api/sync-folder`)).json()) as SyncStatus;

async function openSettings(theme: string, port = companion.port) {
  await page.goto(`${view.origin}/settings`);
  await seed(page, { settings: [{ key: "serverPort", value: port }] });
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  const section = page.getByRole("region", { name: "SYNC" });
  await section.waitFor();
  return section;
}

/** Presses Tab until the focus is on the control `label` names (its id or its text). */
async function tabTo(label: string) {
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent || "");
  for (let presses = 0; (await focused()) !== label; presses++) {
    if (presses > 300) throw new Error(`Tab never reached ${label}`);
    await page.keyboard.press("Tab");
  }
}

/** Another machine's files as the folder sync would deliver them: its name and one operation. */
function anotherDevice(name: string) {
  const id = "0123456789abcdef0123456789abcdef";
  const directory = join(folder, "zandrel-sync", "devices", id);
  mkdirSync(directory, { recursive: true });
  writeFileSync(join(directory, "device.json"), `${JSON.stringify({ id, name })}\n`);
  const clock = `${Date.now().toString(16).padStart(12, "0")}.000000.${id}`;
  const operation = { op: "new", table: "task", id: "6f1c1a52-0d43-4b55-9d8e-3f1e2b7c9a10", value: { title: "Made at home", status: "not_started", priority: "medium" }, clock };
  writeFileSync(join(directory, "segment-000001.jsonl"), `${JSON.stringify(operation)}\n`);
}

// Each test loads the page and runs axe more than once: slow on a loaded two-core machine.
const slow = 180_000;

describe("the sync settings", () => {
  it("set the folder, rename the device, list another device after Sync now, and leave, all by keyboard (dark theme)", async () => {
    const section = await openSettings("dark");
    await expect.poll(() => section.locator("[data-slot=sync-folder]").textContent()).toBe("Off: the data stays on this machine only.");
    expect(await axeFindings(page)).toEqual([]);

    await tabTo("sync-folder-path");
    await page.keyboard.type(folder);
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await syncStatus()).folder).toBe(folder);
    await expect.poll(() => section.locator("[data-slot=sync-folder]").textContent()).toBe(folder);

    await tabTo("sync-device-name");
    await page.keyboard.press("ControlOrMeta+a");
    await page.keyboard.press("Delete");
    await page.keyboard.type("Work laptop");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await syncStatus()).device.name).toBe("Work laptop");

    anotherDevice("Home desktop");
    await tabTo("Sync now");
    await page.keyboard.press("Enter");
    const devices = section.getByRole("list", { name: "Other devices" });
    await expect.poll(() => devices.getByRole("listitem").allTextContents()).toEqual([expect.stringMatching(/^Home desktopLast change: \w{3} \d+, \d\d:\d\d \(Just now\)$/)]);
    await expect.poll(() => section.locator("[data-slot=last-sync]").textContent()).toMatch(/^Last sync: \w{3} \d+, \d\d:\d\d \(Just now\)$/);
    // The other machine's task came with it.
    expect(((await (await fetch(`${companion.base}/api/tasks`)).json()) as { title: string }[]).map((t) => t.title)).toContain("Made at home");
    expect(await page.locator("#sync-device-name").inputValue()).toBe("Work laptop");
    expect(await axeFindings(page)).toEqual([]);

    await tabTo("Stop syncing");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await syncStatus()).folder).toBeNull();
    await expect.poll(() => section.locator("[data-slot=sync-folder]").textContent()).toBe("Off: the data stays on this machine only.");
    // The focus waits where a folder is set again; the data stays.
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("sync-folder-path");
    expect(((await (await fetch(`${companion.base}/api/tasks`)).json()) as { title: string }[]).map((t) => t.title)).toContain("Made at home");
  }, slow);

  it("says in words that a folder does not exist, whether typed or gone since (light theme)", async () => {
    const section = await openSettings("light");
    const alert = section.getByRole("alert");
    await typeInto(section.getByLabel("Folder path"), join(folder, "not-there"));
    await section.getByRole("button", { name: "Use folder" }).click();
    await expect.poll(() => alert.textContent()).toBe("The sync folder does not exist");
    expect((await syncStatus()).folder).toBeNull();
    expect(await axeFindings(page)).toEqual([]);

    const gone = join(folder, "shared");
    mkdirSync(gone);
    await typeInto(section.getByLabel("Folder path"), gone);
    await section.getByLabel("Folder path").press("Enter");
    await expect.poll(() => section.locator("[data-slot=sync-folder]").textContent()).toBe(gone);
    expect(await alert.count()).toBe(0);
    rmSync(gone, { recursive: true });
    await section.getByRole("button", { name: "Sync now" }).click();
    await expect.poll(() => alert.textContent()).toBe("The sync folder does not exist");
    expect((await syncStatus()).error).toBe("The sync folder does not exist");
  }, slow);

  it("says the companion cannot be reached and offers no controls", async () => {
    const section = await openSettings("dark", await freePort());
    await section.getByText("The companion server is not reachable, so sync cannot be set up now.").waitFor();
    for (const control of [section.getByLabel("Folder path"), section.getByLabel("This device"), section.getByRole("button", { name: "Use folder" }), section.getByRole("button", { name: "Sync now" })])
      expect(await control.isDisabled()).toBe(true);
    expect(await axeFindings(page)).toEqual([]);
  });
});
