import type { Locator, Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import type { CompanionDouble } from "../../page/src/test/companion-double";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { readStore, task, type Seed } from "../support/seed";
import { toast } from "../support/typing";

// The settings screen in Chromium, writing to the recording companion.
const browser = browserPage({ width: 1280, height: 800 });
const recording = recordingCompanion(browser);
let companion: CompanionDouble;
let page: Page;

beforeEach(() => {
  page = browser.page;
  companion = recording.double;
});

const loaded = { timeout: 20_000 };

async function open(records: Seed = {}, theme = "dark") {
  await recording.open("/settings", records, theme);
  await page.getByRole("button", { name: "COMMIT TO CORE" }).waitFor(loaded);
}

/** Selects the field's text and types over it, key by key. */
async function typeOver(field: Locator, text: string) {
  await field.click();
  await field.press("ControlOrMeta+a");
  if (text) await field.pressSequentially(text);
  else await field.press("Delete");
}

const field = (name: string) => page.getByLabel(name, { exact: true });
const storedSettings = async () => Object.fromEntries((await readStore<{ key: string; value: unknown }>(page, "settings")).map((s) => [s.key, s.value]));
const apiRequests = () => companion.requests.filter((r) => r.path.startsWith("/api/"));

describe("settings", () => {
  it("holds edits until committed, applies the field rules, and stores all nine", async () => {
    await open();
    await typeOver(field("Operator_Name"), "Nova-7");
    await expect.poll(() => field("Operator_Name").inputValue()).toBe("Nova-7");
    // The sidebar still shows the stored name: nothing is stored before the commit.
    await page.locator("[data-slot=sidebar-header]").getByText("Operator-01").waitFor(loaded);

    // A typed 0 stays while the field has focus, and becomes 1 when it is left.
    await typeOver(field("Reminder_Interval"), "0");
    await expect.poll(() => field("Reminder_Interval").inputValue()).toBe("0");
    await field("Reminder_Interval").press("Tab");
    await expect.poll(() => field("Reminder_Interval").inputValue()).toBe("1");
    await typeOver(field("Reminder_Interval"), "600");
    await expect.poll(() => field("Reminder_Interval").inputValue()).toBe("600");

    const commit = page.getByRole("button", { name: "COMMIT TO CORE" });
    await typeOver(field("HTTP/SSE_Port"), "70000");
    await page.getByText("Enter a port from 1 to 65535").waitFor();
    expect(await commit.isDisabled()).toBe(true);
    await typeOver(field("HTTP/SSE_Port"), "");
    await field("HTTP/SSE_Port").press("Tab");
    await expect.poll(() => field("HTTP/SSE_Port").inputValue()).toBe("3456");
    expect(await page.getByText("Enter a port from 1 to 65535").count()).toBe(0);

    // The native colour dialog is not the page's: the picker's value is set as the dialog would.
    await field("Done").fill("#ff0000");
    await page.getByText("HEX: #FF0000").waitFor();

    await field("Browser_Notifications").focus();
    await page.keyboard.press("Space");
    await expect.poll(() => field("Browser_Notifications").getAttribute("aria-checked")).toBe("false");

    await commit.focus();
    await page.keyboard.press("Enter");
    await toast(page, "Configuration committed to core").waitFor();
    await expect.poll(storedSettings).toMatchObject({
      operatorName: "Nova-7",
      notificationInterval: 600,
      serverPort: 3456,
      browserNotificationsEnabled: false,
      statusColors: expect.objectContaining({ done: "#ff0000", in_progress: "#00fbfb" }),
      glowIntensity: 84,
      systemName: "ZANDREL_OS",
    });
    await page.locator("[data-slot=sidebar-header]").getByText("Nova-7").waitFor();
    await expect.poll(async () => (await readStore(page, "activityLogs")).map((a) => [a.action, a.title, a.entityType])).toEqual([
      ["settings_saved", "Configuration committed to core", "system"],
    ]);
    await expect.poll(async () => (await readStore(page, "notifications")).map((n) => [n.title, n.type])).toEqual([["Settings Saved", "success"]]);
    // Each is queued for the companion too (on the port just committed, where none of ours
    // listens), which passes on those that travel to the other machines.
    expect(apiRequests()).toEqual([]);
    const queued = await readStore<{ method: string; path: string; body: unknown }>(page, "outbox");
    expect(queued).toHaveLength(11);
    expect(queued.find((e) => e.path === "/api/settings/operatorName")).toMatchObject({ method: "PUT", body: { value: "Nova-7" } });

    // The terminal's prompt takes the committed name.
    await page.keyboard.press("Control+k");
    await expect.poll(async () => (await page.locator(".xterm-rows > div").allTextContents()).some((row) => row.startsWith("ZANDREL_OS@Nova-7$")), loaded).toBe(true);
  });

  it("puts the defaults back in the form on reset, and stores nothing", async () => {
    await open({ settings: [{ key: "operatorName", value: "Stored Name" }] });
    await expect.poll(() => field("Operator_Name").inputValue()).toBe("Stored Name");
    await typeOver(field("Shadow Spread"), "40");
    await expect.poll(() => field("Shadow Spread").inputValue()).toBe("40");
    await page.getByRole("button", { name: "RESET TO DEFAULTS" }).click();
    await toast(page, "Settings reset to defaults — commit to apply").waitFor();
    expect(await field("Operator_Name").inputValue()).toBe("Operator-01");
    expect(await field("Shadow Spread").inputValue()).toBe("12");
    // Leaving with edits not committed asks first; "Leave" drops them.
    await page.getByRole("link", { name: /Dashboard/ }).first().click();
    await page.getByRole("alertdialog", { name: "Leave without saving?" }).waitFor();
    expect(page.url()).toMatch(/\/settings$/);
    await page.getByRole("button", { name: "Leave" }).click();
    await page.waitForURL(/\/dashboard$/);
    expect(await storedSettings()).toEqual({ operatorName: "Stored Name", serverPort: companion.port });
  });

  it("keeps what is typed in a number field until it is left", async () => {
    await open();
    const port = field("HTTP/SSE_Port");
    const stored = String(companion.port);
    await expect.poll(() => port.inputValue()).toBe(stored);
    await port.click();
    await port.press("End");
    for (let i = 0; i < stored.length; i++) await port.press("Backspace");
    // The empty field stays empty while typing, so the new number is the one typed.
    await expect.poll(() => port.inputValue()).toBe("");
    await port.pressSequentially("8080");
    await expect.poll(() => port.inputValue()).toBe("8080");
    await port.press("Tab");
    await expect.poll(() => port.inputValue()).toBe("8080");
    await port.press("Shift+Tab");
    await port.press("ControlOrMeta+a");
    await port.press("Delete");
    await port.press("Tab");
    await expect.poll(() => port.inputValue()).toBe("3456");
  });

  it("asks before leaving with edits not committed, and stays when asked to", async () => {
    await open();
    await typeOver(field("System_Designation"), "Other");
    await page.getByRole("link", { name: /Dashboard/ }).first().click();
    const dialog = page.getByRole("alertdialog", { name: "Leave without saving?" });
    await dialog.waitFor();
    expect(await axeFindings(page, { include: "[role=alertdialog]" })).toEqual([]);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(page.url()).toMatch(/\/settings$/);
    expect(await field("System_Designation").inputValue()).toBe("Other");

    // Once committed, nothing holds the way out.
    await page.getByRole("button", { name: "COMMIT TO CORE" }).click();
    await toast(page, "Configuration committed to core").waitFor();
    await page.getByRole("link", { name: /Dashboard/ }).first().click();
    await page.waitForURL(/\/dashboard$/);
  });

  it("previews the active tasks in the edited colours and turns to the next one", async () => {
    await open({
      tasks: [task(1, { title: "Wire the relay", status: "in_progress" }), task(2, { title: "Idle", status: "not_started" }), task(3, { title: "Hold the line", status: "blocked" })],
    });
    const cards = page.locator("[data-slot=preview-card]");
    // The current card in full; the one to come with its badge and title alone.
    await expect.poll(() => cards.allInnerTexts()).toEqual([expect.stringMatching(/^IN PROGRESS\nWire the relay\nJD\s*AM\s*Aug 24\nKINETIC ACTIVE$/), "BLOCKED\nHold the line"]);
    await field("In Progress").fill("#123456");
    await expect.poll(() => cards.first().evaluate((card) => getComputedStyle(card).borderLeftColor)).toBe("rgb(18, 52, 86)");
    await page.getByRole("button", { name: "Next" }).click();
    await expect.poll(() => cards.allInnerTexts()).toEqual([expect.stringContaining("Hold the line"), "IN PROGRESS\nWire the relay"]);
  });

  it("clears every record on both sides, keeps the settings, and the activity entry survives the reload", async () => {
    const now = Date.now();
    await open({
      projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: now }],
      tasks: [task(1, { title: "Keep me?", projectId: 1 })],
      sessions: [{ id: 1, taskId: 1, start: now - 60_000, end: now }],
      notifications: [{ id: 1, title: "Old", message: "Old", type: "info", read: false, createdAt: now }],
      activityLogs: [{ id: 1, action: "task_created", title: "Old entry", createdAt: now }],
      settings: [{ key: "systemName", value: "KEEP_OS" }],
    });
    const clear = page.getByRole("button", { name: "CLEAR_DATA" });
    await clear.click();
    await page.getByRole("alertdialog", { name: "Clear All Data?" }).waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    expect(await readStore(page, "tasks")).toHaveLength(1);

    await clear.click();
    await page.getByRole("button", { name: "Confirm Clear" }).click();
    await page.waitForURL(/\/dashboard$/);
    await page.locator("[data-slot=content]").waitFor();
    for (const table of ["tasks", "projects", "sessions", "notifications"]) expect(await readStore(page, table), table).toEqual([]);
    expect((await readStore(page, "activityLogs")).map((a) => [a.action, a.title, a.entityType])).toEqual([["data_cleared", "All data cleared", "system"]]);
    expect(await storedSettings()).toEqual({ systemName: "KEEP_OS", serverPort: companion.port });
    // One clear, perhaps sent twice when the reload comes before its answer is noted.
    await expect.poll(() => apiRequests().length).toBeGreaterThan(0);
    expect(new Set(apiRequests().map((r) => `${r.method} ${r.path} ${JSON.stringify(r.body)}`)).size).toBe(1);
    expect(apiRequests()[0]).toMatchObject({ method: "POST", path: "/api/clear-data" });
  });

  it("seeds the sample on both sides, and the activity entry survives the reload", async () => {
    await open({ tasks: [task(1, { title: "Replaced" })], activityLogs: [{ id: 1, action: "task_created", title: "Kept", createdAt: Date.now() }] });
    await page.getByRole("button", { name: "SEED_DATABASE" }).click();
    await page.getByRole("alertdialog", { name: "Seed Database?" }).waitFor();
    await page.getByRole("button", { name: "Confirm Seed" }).click();
    await page.waitForURL(/\/dashboard$/);
    await page.locator("[data-slot=content]").waitFor();

    const tasks = await readStore<{ id: number; title: string }>(page, "tasks");
    const projects = await readStore<{ id: number }>(page, "projects");
    const sessions = await readStore<{ id: number; end?: Date }>(page, "sessions");
    expect([tasks.length, projects.length, sessions.length]).toEqual([14, 5, 16]);
    expect(tasks.map((t) => t.title)).not.toContain("Replaced");
    expect(sessions.filter((s) => !s.end)).toHaveLength(2);
    expect((await readStore(page, "activityLogs")).map((a) => a.action)).toEqual(["task_created", "data_seeded"]);

    // The companion is told to clear, then receives every record under its local id. The clear and
    // a creation may go twice (the reload can come before their answers are noted; the companion
    // takes the same record once), but the clear always goes before the records.
    const creations = () => apiRequests().filter((r) => r.path !== "/api/clear-data");
    const distinct = () => new Set(creations().map((r) => `${r.method} ${r.path} ${JSON.stringify(r.body)}`));
    await expect.poll(() => distinct().size, loaded).toBe(5 + 14 + 16);
    const clears = apiRequests().filter((r) => r.path === "/api/clear-data");
    expect(new Set(clears.map((r) => JSON.stringify(r.body))).size).toBe(1);
    expect(apiRequests().findIndex((r) => r.path !== "/api/clear-data")).toBe(clears.length);
    const sent = (path: string) =>
      creations()
        .filter((r) => r.method === "POST" && r.path === path)
        .map((r) => (r.body as { id: number }).id)
        .filter((id, i, all) => all.indexOf(id) === i)
        .sort((a, b) => a - b);
    const ids = (records: { id: number }[]) => records.map((r) => r.id).sort((a, b) => a - b);
    expect(sent("/api/projects")).toEqual(ids(projects));
    expect(sent("/api/tasks")).toEqual(ids(tasks));
    expect(sent("/api/sessions")).toEqual(ids(sessions));
  });

  it.each(["dark", "light"])("loads with settings of the wrong type stored, showing their defaults, logging each once, and passes axe in the %s theme", async (theme) => {
    // Each document counts its own warnings.
    await page.addInitScript(() => {
      const counted = window as unknown as { warnings: string[] };
      counted.warnings = [];
      const warn = console.warn.bind(console);
      console.warn = (...parts: unknown[]) => {
        counted.warnings.push(parts.map(String).join(" "));
        warn(...parts);
      };
    });
    const wrong = { operatorName: { nested: true }, statusColors: 7, terminalHistory: "ls", timerBarDisplayMode: 5, glowIntensity: "84" };
    await open({ tasks: [task(1, { status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() }], settings: Object.entries(wrong).map(([key, value], i) => ({ id: i + 1, key, value })) }, theme);
    expect(await field("Operator_Name").inputValue()).toBe("Operator-01");
    await page.locator("[data-slot=sidebar-header]").getByText("Operator-01").waitFor(loaded);
    expect(await page.locator("#color-done").inputValue()).toBe("#69fd5d");
    expect(await page.getByText("Intensity Scale").textContent()).toContain("84%");
    // The timer bar of the running task draws in its default mode.
    await page.getByRole("region", { name: "Timers" }).and(page.locator("[data-mode=carousel]")).waitFor(loaded);
    // Each setting this screen and the frame read (the terminal's history waits for the terminal).
    const warnings = await page.evaluate(() => (window as unknown as { warnings: string[] }).warnings);
    for (const key of ["operatorName", "statusColors", "timerBarDisplayMode", "glowIntensity"]) expect(warnings.filter((w) => w.includes(`${key} must`)), key).toHaveLength(1);
    await page.waitForFunction(() => document.fonts.status === "loaded");
    expect(await axeFindings(page)).toEqual([]);
    // A commit stores the defaults shown in their place.
    await page.getByRole("button", { name: "COMMIT TO CORE" }).click();
    await expect.poll(async () => (await storedSettings()).statusColors).toMatchObject({ done: "#69fd5d" });
  });

  it.each(["dark", "light"])("passes axe in the %s theme", async (theme) => {
    await open({ tasks: [task(1, { status: "in_progress" })] }, theme);
    await page.waitForFunction(() => document.fonts.status === "loaded");
    expect(await axeFindings(page)).toEqual([]);
  });
});
