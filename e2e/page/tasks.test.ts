import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startCompanionDouble, type CompanionDouble } from "../../page/src/test/companion-double";
import { launchChromium } from "../support/chromium";
import { startPageServer } from "../support/page-server";
import { readStore, seed, task, type Seed } from "../support/seed";

let server: Awaited<ReturnType<typeof startPageServer>>;
let companion: CompanionDouble;
let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  server = await startPageServer();
  companion = await startCompanionDouble();
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await companion?.close();
  await server?.stop();
});
beforeEach(async () => {
  context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  page = await context.newPage();
  companion.requests.length = 0;
});
afterEach(() => context.close());

/** The page's writes go to the recording companion double. */
async function open(path: string, records: Seed = {}) {
  await page.goto(`${server.origin}${path}`);
  await seed(page, { ...records, settings: [...(records.settings ?? []), { id: 99, key: "serverPort", value: companion.port }] });
  await page.reload();
  await page.locator("[data-slot=content]").waitFor();
}

const card = (id: number) => page.locator(`[data-slot=task-card][data-task-id="${id}"]`);
const openMenu = async (id: number) => {
  await card(id).getByRole("button", { name: /^Actions for/ }).click();
  return page.locator("[data-slot=popover-content]");
};
const writes = () => companion.requests.filter((r) => r.path.startsWith("/api/")).map(({ method, path, body }) => ({ method, path, body }));
const tiles = () => page.locator("[data-slot=stat-tile]").evaluateAll((els) => els.map((e) => [...e.children].map((c) => c.textContent).join(" ")));

describe("dashboard", () => {
  it("shows only the title and the empty state without tasks", async () => {
    await open("/dashboard");
    await page.getByText("No Tasks Yet").waitFor();
    expect(await page.getByRole("heading", { level: 1 }).innerText()).toBe("COMMAND_CENTER");
    expect(await page.locator("[data-slot=stat-tile]").count()).toBe(0);
    expect(await page.getByRole("button", { name: "By Status" }).count()).toBe(0);
    await page.locator("[data-slot=empty-state]").getByRole("link", { name: "New Task" }).click();
    await page.waitForURL(`${server.origin}/tasks/new`);
  });

  it("shows throughput, active nodes and uptime", async () => {
    const now = Date.now();
    const tasks = Array.from({ length: 10 }, (_, i) => task(i + 1, { status: i < 3 ? "done" : i < 5 ? "in_progress" : "not_started" }));
    await open("/dashboard", { tasks, sessions: [{ id: 1, taskId: 4, start: now - 5_400_000, end: now }] });
    await expect.poll(tiles).toEqual(["Throughput 30%", "Active_Nodes 2", "Uptime 1.5h"]);
  });

  it("groups by status, then by project with one Unassigned group", async () => {
    await open("/dashboard", {
      projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: Date.now() }],
      tasks: [task(1, { status: "paused", projectId: 1 }), task(2, { status: "done" }), task(3, { status: "paused", projectId: 42 })],
    });
    const groups = () => page.locator("section[data-group]").evaluateAll((els) => els.map((e) => e.getAttribute("data-group")));
    await expect.poll(groups).toEqual(["Paused", "Done"]);
    await page.getByRole("button", { name: "By Project" }).click();
    await expect.poll(groups).toEqual(["Atlas", "Unassigned"]);
    expect(await page.locator('section[data-group="Unassigned"] [data-slot=task-card]').count()).toBe(2);
  });

  it("a card shows its total from one second on, and opens the task when clicked", async () => {
    const now = Date.now();
    await open("/dashboard", {
      tasks: [task(1, { title: "Short" }), task(2, { title: "Second" })],
      sessions: [
        { id: 1, taskId: 1, start: now - 800, end: now },
        { id: 2, taskId: 2, start: now - 1000, end: now },
      ],
    });
    expect(await card(1).innerText()).not.toMatch(/0m/);
    expect(await card(2).innerText()).toContain("0m 1s");
    await card(2).click();
    await page.waitForURL(`${server.origin}/tasks/2`);
  });
});

describe("task card menu", () => {
  it("enables only the transitions the table allows and offers the right timer row", async () => {
    await open("/dashboard", {
      tasks: [task(1, { status: "not_started" }), task(2, { status: "in_progress" }), task(3, { status: "done" })],
      sessions: [{ id: 1, taskId: 2, start: Date.now() }],
    });
    const enabled = async (id: number) => {
      const menu = await openMenu(id);
      const rows = await menu.locator("button").evaluateAll((els) => els.map((b) => [b.textContent?.trim(), !(b as HTMLButtonElement).disabled]));
      await page.keyboard.press("Escape");
      return rows.filter(([, on]) => on).map(([text]) => text);
    };
    expect(await enabled(1)).toEqual(["In Progress", "Blocked", "play_arrowStart Timer", "deleteDelete Task"]);
    expect(await enabled(2)).toEqual(["Paused", "Blocked", "Partial Done", "Done", "pausePause Timer", "deleteDelete Task"]);
    expect(await enabled(3)).toEqual(["In Progress", "deleteDelete Task"]);
  });

  it("marking done closes the session, sends the status and gives every feedback", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() - 5000 }] });
    const menu = await openMenu(1);
    await menu.getByRole("button", { name: "Done", exact: true }).click();
    await page.getByText("Task completed: Ship").waitFor();
    await expect.poll(async () => (await readStore(page, "sessions"))[0]?.end).toBeTruthy();
    await expect.poll(() => readStore(page, "notifications")).toEqual([expect.objectContaining({ title: "Task Completed", message: "Ship", type: "success" })]);
    await expect.poll(() => readStore(page, "activityLogs")).toEqual([
      expect.objectContaining({ action: "task_completed", title: "Completed: Ship", entityType: "task", entityId: 1 }),
    ]);
    await expect.poll(writes).toEqual([{ method: "PATCH", path: "/api/tasks/1", body: { status: "done" } }]);
  });

  it("another status plays the click, says so and logs it without a notification", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "not_started" })] });
    await (await openMenu(1)).getByRole("button", { name: "Blocked" }).click();
    await page.getByText("Status → blocked").waitFor();
    await expect.poll(() => readStore(page, "activityLogs")).toEqual([expect.objectContaining({ action: "task_status_changed", title: "Ship → blocked" })]);
    expect(await readStore(page, "notifications")).toEqual([]);
  });

  it("starts and pauses a timer: the timer bar follows and the server hears of both", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "not_started" })] });
    await (await openMenu(1)).getByRole("button", { name: "Start Timer" }).click();
    await page.getByText("Timer started").waitFor();
    const bar = page.getByRole("region", { name: "Timers" });
    await bar.getByRole("button", { name: "Pause Ship" }).waitFor();
    const clock = () => bar.locator("span.font-mono").innerText();
    const first = await clock();
    await expect.poll(clock, { timeout: 3000 }).not.toBe(first);
    await (await openMenu(1)).getByRole("button", { name: "Pause Timer" }).click();
    await page.getByText("Timer paused").waitFor();
    const [session] = await readStore<{ id: number; end?: Date }>(page, "sessions");
    await expect.poll(() => writes().map((w) => `${w.method} ${w.path} ${Object.keys(w.body as object)}`)).toEqual([
      "PATCH /api/tasks/1 status",
      "POST /api/sessions id,taskId,start",
      "PATCH /api/tasks/1 status",
      `PATCH /api/sessions/${session!.id} end`,
    ]);
  });

  it("deletes the task and its sessions after the confirmation", async () => {
    await open("/dashboard", {
      tasks: [task(1, { title: "Doomed" }), task(2, { title: "Kept" })],
      sessions: [
        { id: 1, taskId: 1, start: Date.now() - 3_600_000, end: Date.now() },
        { id: 2, taskId: 2, start: Date.now() - 1000, end: Date.now() },
      ],
    });
    await expect.poll(tiles).toContainEqual("Uptime 1.0h");
    await (await openMenu(1)).getByRole("button", { name: "Delete Task" }).click();
    const dialog = page.getByRole("alertdialog");
    expect(await dialog.innerText()).toContain('This will permanently delete "Doomed" and all its sessions. This action cannot be undone.');
    await dialog.getByRole("button", { name: "Delete" }).click();
    await page.getByText("Task deleted").waitFor();
    expect((await readStore(page, "tasks")).map((t) => t.title)).toEqual(["Kept"]);
    expect((await readStore(page, "sessions")).map((s) => s.taskId)).toEqual([2]);
    await expect.poll(tiles).toContainEqual("Uptime 0.0h");
    await expect.poll(() => readStore(page, "notifications")).toEqual([expect.objectContaining({ title: "Task Deleted", message: "Doomed", type: "warning" })]);
    await expect.poll(writes).toEqual([{ method: "DELETE", path: "/api/tasks/1", body: undefined }]);
  });
});

describe("task form", () => {
  const title = () => page.getByPlaceholder("ENTER_TASK_NAME...");
  const submit = () => page.getByRole("button", { name: "INITIALIZE_TASK_SEQUENCE" }).click();

  it("refuses a blank title", async () => {
    await open("/tasks/new");
    await title().fill("   ");
    await submit();
    expect(await page.getByRole("alert").textContent()).toBe("Task identifier is required");
    expect(await readStore(page, "tasks")).toEqual([]);
  });

  it("creates a task with every field, sends nothing, and shows it on the dashboard", async () => {
    await open("/tasks/new", {
      projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: Date.now() }],
      tasks: [task(1, { title: "Design API" }), task(2, { title: "Write docs" }), task(3, { title: "deploy" })],
    });
    await title().fill("  Launch  ");
    await page.getByPlaceholder("DEFINE_OBJECTIVES...").fill("Ship **it**");
    await page.getByRole("button", { name: "Preview" }).click();
    expect(await page.locator("[data-slot=markdown-editor] strong").innerText()).toBe("it");
    await page.getByRole("combobox", { name: "Current_State" }).click();
    expect((await page.getByRole("option").allInnerTexts()).map((t) => t.replace(/^check\s*/, ""))).toEqual(["NOT_STARTED", "IN_PROGRESS", "PAUSED", "BLOCKED"]);
    await page.getByRole("option", { name: "PAUSED" }).click();
    await page.getByRole("combobox", { name: "Assigned_Project" }).click();
    await page.getByRole("option", { name: "Atlas" }).click();
    await page.getByLabel("Filter tasks").fill("D");
    const picker = page.getByRole("list", { name: "Tasks to depend on" });
    expect(await picker.getByRole("button").allInnerTexts()).toEqual([expect.stringContaining("Design API"), expect.stringContaining("Write docs"), expect.stringContaining("deploy")]);
    await picker.getByRole("button", { name: /Design API/ }).click();
    await picker.getByRole("button", { name: /Write docs/ }).click();
    await page.getByRole("button", { name: "Remove dependency Design API" }).click();
    await page.getByLabel("Time_Weight").fill("45");
    await submit();
    await page.waitForURL(`${server.origin}/dashboard`);
    await page.getByText('Task "Launch" initialized').waitFor();
    const created = (await readStore<Record<string, unknown>>(page, "tasks")).find((t) => t.title === "Launch");
    expect(created).toMatchObject({ description: "Ship **it**", status: "paused", projectId: 1, dependencies: [2], estimatedTime: 2_700_000, priority: "medium" });
    expect(await page.locator('section[data-group="Paused"]').innerText()).toContain("Launch");
    expect(writes()).toEqual([]);
  });
});
