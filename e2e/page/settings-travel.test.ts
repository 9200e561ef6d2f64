import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserPage } from "../support/browser-page";
import { listen, startCompanion, type Companion } from "../support/companion";
import { seed } from "../support/seed";
import { toast } from "../support/typing";

// The window on the desk, with its companion, and a laptop's companion sharing the desk's sync
// folder: the person's settings travel both ways, the machine's own stay; the records the laptop
// makes show in the window.
const view = browserPage();
let folder: string;
let desk: Companion;
let laptop: Companion;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "zandrel-sync-settings-"));
  desk = await startCompanion(["--allow-origin", view.origin, "--sync-folder", folder]);
  laptop = await startCompanion(["--sync-folder", folder]);
});
afterAll(async () => {
  await desk?.dispose();
  await laptop?.dispose();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function typeOver(field: Locator, text: string) {
  await field.click();
  await field.press("ControlOrMeta+a");
  await field.pressSequentially(text);
}

describe("the window with a sync folder", () => {
  it("sends the window's settings to the other machine, and shows the other machine's at once", async () => {
    const { page } = view;
    const laptopEvents = listen(`${laptop.base}/events`);
    await page.goto(`${view.origin}/settings`);
    await seed(page, { settings: [{ key: "serverPort", value: desk.port }] });
    await page.reload();
    await expect.poll(async () => (await (await fetch(`${desk.base}/api/status`)).json()).listeners).toBeGreaterThan(0);

    const field = (name: string) => page.getByLabel(name, { exact: true });
    await typeOver(field("Operator_Name"), "Nova-7");
    await typeOver(field("Reminder_Interval"), "600");
    await field("Reminder_Interval").press("Tab");
    await page.getByRole("button", { name: "COMMIT TO CORE" }).focus();
    await page.keyboard.press("Enter");
    await toast(page, "Configuration committed to core").waitFor();

    const laptopSettings = () => laptopEvents.events.filter((e) => e.name === "settings_saved").map((e) => (e.data as { payload: { key: string; value: unknown } }).payload);
    await expect.poll(laptopSettings, { timeout: 15_000 }).toContainEqual({ key: "operatorName", value: "Nova-7" });
    // The reminder interval is this machine's own.
    expect(laptopSettings().map((s) => s.key)).not.toContain("notificationInterval");

    const answer = await fetch(`${laptop.base}/api/settings/systemName`, { method: "PUT", body: JSON.stringify({ value: "LAPTOP_OS" }) });
    expect(answer.status).toBe(200);
    await page.locator("[data-slot=sidebar-header]").getByText("LAPTOP_OS").waitFor({ timeout: 15_000 });
    laptopEvents.close();
  });

  it("shows a task made on the other machine in the open window", async () => {
    const { page } = view;
    await page.goto(`${view.origin}/dashboard`);
    await seed(page, { settings: [{ key: "serverPort", value: desk.port }] });
    await page.reload();
    await expect.poll(async () => (await (await fetch(`${desk.base}/api/status`)).json()).listeners).toBeGreaterThan(0);
    const made = await fetch(`${laptop.base}/api/tasks`, { method: "POST", body: JSON.stringify({ title: "Made on the laptop" }) });
    expect(made.status).toBe(201);
    await page.locator("main").getByText("Made on the laptop").first().waitFor({ timeout: 15_000 });
  });
});
