import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import type { CompanionDouble } from "../../page/src/test/companion-double";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { readStore, task, type Seed } from "../support/seed";
import { toast } from "../support/typing";

// "DATA_SAFETY" on the settings screen in Chromium: the export downloads, the import reads the
// browser's file picker.
const browser = browserPage({ width: 1280, height: 800 });
const recording = recordingCompanion(browser);
let companion: CompanionDouble;
let page: Page;

beforeEach(() => {
  page = browser.page;
  companion = recording.double;
});

const loaded = { timeout: 20_000 };
const tables = ["projects", "tasks", "sessions", "settings", "notifications", "activityLogs"];

async function open(records: Seed = {}, theme = "dark") {
  await recording.open("/settings", records, theme);
  await page.getByRole("button", { name: "EXPORT_ALL" }).waitFor(loaded);
}

function records(): Seed {
  const now = Date.now();
  return {
    projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: now }],
    tasks: [
      task(1, { title: "Chart the route", status: "in_progress", projectId: 1, tags: ["north"], links: [{ label: "map", url: "https://example.com/map" }], dueDate: now + 86_400_000 }),
      task(2, { title: "Pack", dependencies: [1], estimatedTime: 7_200_000 }),
    ],
    sessions: [
      { id: 1, taskId: 1, start: now - 3_600_000, end: now - 1_800_000 },
      { id: 2, taskId: 1, start: now - 60_000 },
    ],
    notifications: [{ id: 1, title: "Reminder", message: "Chart the route is running", type: "info", read: false, createdAt: now }],
    activityLogs: [{ id: 1, action: "task_created", title: "Created Chart the route", entityType: "task", entityId: 1, createdAt: now }],
    settings: [{ id: 1, key: "operatorName", value: "Nova-7" }],
  };
}

const readAll = async () => Object.fromEntries(await Promise.all(tables.map(async (table) => [table, await readStore(page, table)] as const)));

/** Picks a file in the browser's picker, as the user would after pressing "IMPORT". */
async function importFile(name: string, contents: string) {
  const chooser = page.waitForEvent("filechooser");
  // By keyboard: the export's toast may lie over the button.
  await page.getByRole("button", { name: "IMPORT", exact: true }).focus();
  await page.keyboard.press("Enter");
  await (await chooser).setFiles({ name, mimeType: "application/json", buffer: Buffer.from(contents) });
}

async function exportAll(): Promise<string> {
  const downloaded = page.waitForEvent("download");
  await page.getByRole("button", { name: "EXPORT_ALL" }).focus();
  await page.keyboard.press("Enter");
  const download = await downloaded;
  expect(download.suggestedFilename()).toMatch(/^zandrel-all-\d{4}-\d{2}-\d{2}\.json$/);
  return readFileSync(await download.path(), "utf8");
}

describe("data safety", () => {
  it("exports everything, and imports it into an empty database with every record as it was", async () => {
    await open(records());
    const before = await readAll();
    const text = await exportAll();
    await toast(page, "Exported 1 project, 2 tasks, 2 sessions, 2 settings, 1 notification and 1 activity entry").waitFor();

    // An empty database (only the companion's port, so the page reaches the recording companion).
    await page.evaluate(() => new Promise((resolve, reject) => Object.assign(indexedDB.deleteDatabase("ZandrelDB"), { onsuccess: resolve, onerror: reject })));
    await open();
    expect(await readStore(page, "tasks")).toEqual([]);

    // A malformed file changes nothing and says what is wrong, and where.
    await importFile("broken.json", text.replace('"status":"in_progress"', '"status":"finished"'));
    const alert = page.getByRole("alert").filter({ hasText: "broken.json" });
    await alert.waitFor();
    expect(await alert.textContent()).toBe("broken.json: line 6: tasks[0].status: 'finished' is not a status");
    expect(await page.getByRole("alertdialog").count()).toBe(0);
    expect(await readStore(page, "tasks")).toEqual([]);

    await importFile("zandrel-all.json", text);
    const confirm = page.getByRole("alertdialog", { name: "Import data?" });
    await confirm.waitFor();
    expect(await confirm.getByText("zandrel-all.json holds 1 project, 2 tasks, 2 sessions, 2 settings, 1 notification and 1 activity entry.").count()).toBe(1);
    await page.getByRole("button", { name: "Confirm Import" }).click();
    await page.waitForURL(/\/dashboard$/);
    await page.locator("[data-slot=content]").waitFor();

    const after = await readAll();
    for (const table of tables.filter((t) => t !== "activityLogs")) expect(after[table], table).toEqual(before[table]);
    expect(after.activityLogs!.slice(0, -1)).toEqual(before.activityLogs);
    expect(after.activityLogs!.at(-1)).toMatchObject({ action: "data_imported", title: "Imported zandrel-all.json", entityType: "system" });
    // The companion is cleared, then offered every synced record under its own id.
    await expect.poll(() => new Set(companion.requests.filter((r) => r.method === "POST" && /^\/api\/(projects|tasks|sessions)$/.test(r.path)).map((r) => `${r.path} ${(r.body as { id: number }).id}`)).size, loaded).toBe(5);
    expect(companion.requests.find((r) => r.path.startsWith("/api/"))).toMatchObject({ method: "POST", path: "/api/clear-data" });
  });

  it("keeps restoring backups to the desktop program", async () => {
    await open();
    expect(await page.getByRole("button", { name: "RESTORE_BACKUP" }).isDisabled()).toBe(true);
    await page.getByText("Backups are kept by the desktop program.").waitFor();
  });

  it.each(["dark", "light"])("asks before replacing, by keyboard, and passes axe in the %s theme", async (theme) => {
    await open({ tasks: [task(1, { title: "Still here" })] }, theme);
    const text = await exportAll();
    await importFile("same.json", text);
    const confirm = page.getByRole("alertdialog", { name: "Import data?" });
    await confirm.waitFor();
    await page.waitForFunction(() => document.fonts.status === "loaded");
    expect(await axeFindings(page)).toEqual([]);
    // Escape is "Cancel": nothing changes.
    await page.keyboard.press("Escape");
    await confirm.waitFor({ state: "detached" });
    expect((await readStore<{ title: string }>(page, "tasks")).map((t) => t.title)).toEqual(["Still here"]);
    expect((await readStore<{ action: string }>(page, "activityLogs")).map((a) => a.action)).toEqual(["data_exported"]);
  });

  // The desktop program's backups, through a stand-in for its bridge that answers the backup commands only.
  async function withBackups(contents: string) {
    await page.addInitScript((backup) => {
      const calls: string[] = [];
      Object.assign(window, {
        backupCalls: calls,
        __ZANDREL_BRIDGE__: {
          async invoke(command: string) {
            calls.push(command);
            if (command === "plugin:backup|list")
              return [{ name: "zandrel-20261215T180000Z.json.gz", createdAt: "2026-12-15T18:00:00Z", size: 900, kept: false, counts: { projects: 1, tasks: 2, sessions: 2 } }];
            if (command === "plugin:backup|read") return { contents: backup };
            throw new Error(`${command} not allowed`);
          },
          Channel: class {
            id = 1;
            constructor(public onmessage: unknown) {}
          },
        },
      });
    }, contents);
  }
  const backupCalls = () => page.evaluate(() => (window as unknown as { backupCalls: string[] }).backupCalls.filter((c) => c.startsWith("plugin:backup|")));

  it.each(["dark", "light"])("offers the newest backup once on an empty database, restores one from the list, by keyboard, and passes axe in the %s theme", async (theme) => {
    // A backup of the sample's records.
    await open(records());
    const backup = await exportAll();
    // WebKit's storage gone: the database and the page's own notes.
    await page.evaluate(() => {
      localStorage.clear();
      return new Promise((resolve, reject) => Object.assign(indexedDB.deleteDatabase("ZandrelDB"), { onsuccess: resolve, onerror: reject }));
    });
    await withBackups(backup);
    await recording.open("/dashboard", {}, theme);

    const offer = page.getByRole("alertdialog", { name: "Restore your data?" });
    await offer.waitFor(loaded);
    // The time as the page's locale writes it in this machine's time zone.
    const taken = await page.evaluate(() => new Date("2026-12-15T18:00:00Z").toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" }));
    expect(await offer.textContent()).toContain(`but the backup of ${taken} holds 1 project, 2 tasks and 2 sessions. Restore it now?`);
    await page.waitForFunction(() => document.fonts.status === "loaded");
    expect(await axeFindings(page)).toEqual([]);
    // "Not now" has the focus: nothing is restored, and the offer is not made again.
    await page.keyboard.press("Enter");
    await offer.waitFor({ state: "detached" });
    expect(await readStore(page, "tasks")).toEqual([]);
    await page.reload();
    await expect.poll(async () => (await backupCalls()).filter((c) => c === "plugin:backup|list").length, loaded).toBe(1);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await page.getByRole("alertdialog").count()).toBe(0);

    // From the settings: the list, then what the chosen backup holds, then the restore.
    await page.getByRole("link", { name: "Settings" }).first().click();
    await page.getByRole("button", { name: "RESTORE_BACKUP" }).focus();
    await page.keyboard.press("Enter");
    const list = page.getByRole("dialog", { name: "Restore a backup" });
    await list.getByRole("button", { name: taken, exact: false }).waitFor();
    expect(await axeFindings(page)).toEqual([]);
    await page.keyboard.press("Tab");
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toContain("1 project, 2 tasks and 2 sessions");
    await page.keyboard.press("Enter");
    const confirm = page.getByRole("alertdialog", { name: "Restore this backup?" });
    await confirm.waitFor();
    expect(await confirm.getByText(`The backup of ${taken} holds 1 project, 2 tasks, 2 sessions, 2 settings, 1 notification and 1 activity entry.`).count()).toBe(1);
    await page.getByRole("button", { name: "Confirm Restore" }).click();
    await page.waitForURL(/\/dashboard$/);
    await expect.poll(async () => (await readStore<{ title: string }>(page, "tasks")).map((t) => t.title), loaded).toEqual(["Chart the route", "Pack"]);
    expect((await readStore<{ action: string }>(page, "activityLogs")).map((a) => a.action)).toEqual(["task_created", "backup_restored"]);
    // An empty database is not worth a backup before it is replaced.
    expect(await backupCalls()).not.toContain("plugin:backup|write");
  });
});
