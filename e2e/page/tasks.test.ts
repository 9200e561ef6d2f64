import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import type { CompanionDouble } from "../../page/src/test/companion-double";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { readStore, task, type Seed } from "../support/seed";
import { toast, typeInto } from "../support/typing";

const browser = browserPage({ width: 1280, height: 900 });
const server = browser;
const recording = recordingCompanion(browser);
let companion: CompanionDouble;
let page: Page;

beforeEach(() => {
  page = browser.page;
  companion = recording.double;
});

/** The page's writes go to the recording companion double. */
const { open } = recording;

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
    await expect.poll(() => page.locator('section[data-group="Unassigned"] [data-slot=task-card]').count()).toBe(2);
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
    // totals arrive from a live query after the card is drawn
    await expect.poll(() => card(2).innerText()).toContain("0m 1s");
    expect(await card(1).innerText()).not.toMatch(/0m/);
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
    // The rows follow the card's live queries, which may still be answering when the menu opens.
    const expectEnabled = async (id: number, rows: string[]) => {
      const menu = await openMenu(id);
      const enabled = () =>
        menu.locator("button").evaluateAll((els) => els.filter((b) => !(b as HTMLButtonElement).disabled).map((b) => b.textContent?.trim()));
      await expect.poll(enabled).toEqual(rows);
      await page.keyboard.press("Escape");
      await expect.poll(() => menu.count()).toBe(0);
    };
    await expectEnabled(1, ["In Progress", "Blocked", "play_arrowStart Timer", "deleteDelete Task"]);
    await expectEnabled(2, ["Paused", "Blocked", "Partial Done", "Done", "pausePause Timer", "deleteDelete Task"]);
    await expectEnabled(3, ["In Progress", "deleteDelete Task"]);
  });

  it("opens by keyboard the first time and after, gives the focus back on Escape, and leads to the delete dialog", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "not_started" }), task(2, { title: "Dock" })] });
    const button = card(1).getByRole("button", { name: "Actions for Ship" });
    const menu = page.locator("[data-slot=popover-content]");
    const buttonFocused = () => button.evaluate((element) => element === document.activeElement);
    expect(await button.getAttribute("aria-expanded")).toBe("false");
    for (let round = 0; round < 2; round++) {
      await button.focus();
      await page.keyboard.press("Enter");
      await expect.poll(() => menu.evaluate((element) => element.contains(document.activeElement))).toBe(true);
      expect(await button.getAttribute("aria-expanded")).toBe("true");
      await page.keyboard.press("Escape");
      await expect.poll(() => menu.count()).toBe(0);
      await expect.poll(buttonFocused).toBe(true);
      expect(await button.getAttribute("aria-expanded")).toBe("false");
    }
    await page.keyboard.press("Space");
    await menu.getByRole("button", { name: "Delete Task" }).focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("alertdialog", { name: "Delete Task?" });
    await expect.poll(() => dialog.innerText()).toContain('This will permanently delete "Ship"');
    await page.keyboard.press("Escape");
    await expect.poll(() => dialog.count()).toBe(0);
    // The other card's menu was never opened, and opens as well.
    await card(2).getByRole("button", { name: "Actions for Dock" }).click();
    await menu.getByRole("button", { name: "Start Timer" }).waitFor();
  });

  it("marking done closes the session, sends the status and gives every feedback", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() - 5000 }] });
    const menu = await openMenu(1);
    await menu.getByRole("button", { name: "Done", exact: true }).click();
    await toast(page, "Task completed: Ship").waitFor();
    await expect.poll(async () => (await readStore(page, "sessions"))[0]?.end).toBeTruthy();
    await expect.poll(() => readStore(page, "notifications")).toEqual([expect.objectContaining({ title: "Task Completed", message: "Ship", type: "success" })]);
    await expect.poll(() => readStore(page, "activityLogs")).toEqual([
      expect.objectContaining({ action: "task_completed", title: "Completed: Ship", entityType: "task", entityId: 1 }),
    ]);
    await expect.poll(writes).toEqual([
      { method: "PATCH", path: "/api/tasks/1", body: { status: "done" } },
      { method: "PATCH", path: "/api/sessions/1", body: { end: expect.any(String) } },
    ]);
  });

  it("another status plays the click, says so and logs it without a notification", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "not_started" })] });
    await (await openMenu(1)).getByRole("button", { name: "Blocked" }).click();
    await toast(page, "Status → blocked").waitFor();
    await expect.poll(() => readStore(page, "activityLogs")).toEqual([expect.objectContaining({ action: "task_status_changed", title: "Ship → blocked" })]);
    expect(await readStore(page, "notifications")).toEqual([]);
  });

  it("starts and pauses a timer: the timer bar follows and the server hears of both", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Ship", status: "not_started" })] });
    await (await openMenu(1)).getByRole("button", { name: "Start Timer" }).click();
    await toast(page, "Timer started").waitFor();
    const bar = page.getByRole("region", { name: "Timers" });
    await bar.getByRole("button", { name: "Pause Ship" }).waitFor();
    const clock = () => bar.locator("span.font-mono").innerText();
    const first = await clock();
    await expect.poll(clock, { timeout: 3000 }).not.toBe(first);
    await (await openMenu(1)).getByRole("button", { name: "Pause Timer" }).click();
    await toast(page, "Timer paused").waitFor();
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
    await toast(page, "Task deleted").waitFor();
    await expect.poll(async () => (await readStore(page, "tasks")).map((t) => t.title)).toEqual(["Kept"]);
    await expect.poll(async () => (await readStore(page, "sessions")).map((s) => s.taskId)).toEqual([2]);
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
    await typeInto(title(), "   ");
    await submit();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("Task identifier is required");
    expect(await readStore(page, "tasks")).toEqual([]);
  });

  it("creates a task with every field, sends its creation with its id, and shows it on the dashboard", async () => {
    await open("/tasks/new", {
      projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: Date.now() }],
      tasks: [task(1, { title: "Design API" }), task(2, { title: "Write docs" }), task(3, { title: "deploy" })],
    });
    await typeInto(title(), "  Launch  ");
    await typeInto(page.getByPlaceholder("DEFINE_OBJECTIVES..."), "Ship **it**");
    await page.getByRole("button", { name: "Preview" }).click();
    expect(await page.locator("[data-slot=markdown-editor] strong").innerText()).toBe("it");
    await page.getByRole("combobox", { name: "Current_State" }).click();
    await expect.poll(async () => (await page.getByRole("option").allInnerTexts()).map((t) => t.replace(/^check\s*/, ""))).toEqual(["NOT_STARTED", "IN_PROGRESS", "PAUSED", "BLOCKED"]);
    await page.getByRole("option", { name: "PAUSED" }).click();
    await page.getByRole("combobox", { name: "Assigned_Project" }).click();
    await page.getByRole("option", { name: "Atlas" }).click();
    await typeInto(page.getByLabel("Filter tasks"), "D");
    const picker = page.getByRole("list", { name: "Tasks to depend on" });
    await expect.poll(() => picker.getByRole("button").allInnerTexts()).toEqual([expect.stringContaining("Design API"), expect.stringContaining("Write docs"), expect.stringContaining("deploy")]);
    await picker.getByRole("button", { name: /Design API/ }).click();
    await picker.getByRole("button", { name: /Write docs/ }).click();
    await page.getByRole("button", { name: "Remove dependency Design API" }).click();
    await typeInto(page.getByLabel("Time_Weight"), "45");
    await submit();
    await page.waitForURL(`${server.origin}/dashboard`);
    await toast(page, 'Task "Launch" initialized').waitFor();
    const created = (await readStore<Record<string, unknown>>(page, "tasks")).find((t) => t.title === "Launch");
    expect(created).toMatchObject({ description: "Ship **it**", status: "paused", projectId: 1, dependencies: [2], estimatedTime: 2_700_000, priority: "medium" });
    await expect.poll(() => page.locator('section[data-group="Paused"]').innerText()).toContain("Launch");
    await expect.poll(writes).toEqual([
      {
        method: "POST",
        path: "/api/tasks",
        body: expect.objectContaining({ id: created!.id, title: "Launch", status: "paused", projectId: 1, dependencies: [2], estimatedTime: 2_700_000 }),
      },
    ]);
  });
});

describe("task detail", () => {
  const now = Date.now();
  const detailRecords: Seed = {
    projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: now }],
    tasks: [
      task(1, { title: "Main", status: "paused", projectId: 1, dependencies: [2, 3], estimatedTime: 60_000 }),
      task(2, { title: "Prerequisite", status: "done" }),
      task(3, { title: "Open prerequisite", status: "in_progress" }),
      task(4, { title: "Follower", dependencies: [1] }),
    ],
    sessions: [
      { id: 1, taskId: 1, start: now - 7_200_000, end: now - 3_600_000 },
      { id: 2, taskId: 1, start: now - 600_000, end: now - 300_000 },
    ],
  };
  const bodies = () => writes().map((w) => w.body);

  it("shows the loading view, then Task Not Found for an id that names nothing", async () => {
    await open("/tasks/404");
    await page.getByText("Task Not Found").waitFor();
    await page.getByRole("link", { name: "Return to Dashboard" }).click();
    await page.waitForURL(`${server.origin}/dashboard`);
  });

  it("edits the title, priority, project and estimate in place, sending each field alone", async () => {
    await open("/tasks/1", detailRecords);
    await page.getByRole("heading", { name: "Main" }).click();
    const input = page.getByRole("textbox", { name: "Title" });
    await typeInto(input, "  Renamed  ");
    await input.press("Enter");
    await toast(page, "Title updated").waitFor();
    await page.getByRole("heading", { name: "Renamed" }).click();
    await typeInto(page.getByRole("textbox", { name: "Title" }), "Not saved");
    await page.keyboard.press("Escape");
    await page.getByRole("heading", { name: "Renamed" }).waitFor();

    await page.getByRole("combobox", { name: "Priority" }).click();
    await page.getByRole("option", { name: "CRITICAL" }).click();
    await toast(page, "Priority → critical").waitFor();
    await page.getByRole("combobox", { name: "Project" }).click();
    await page.getByRole("option", { name: "Unassigned" }).click();
    await toast(page, "Project updated").waitFor();
    const estimate = page.getByRole("spinbutton", { name: "Estimation" });
    await typeInto(estimate, "90");
    await estimate.press("Enter");
    await page.getByText("1Hrs 30Mins").waitFor();
    await typeInto(estimate, "");
    await estimate.blur();
    await expect.poll(() => page.getByText("1Hrs 30Mins").count()).toBe(0);

    await expect.poll(bodies).toEqual([
      { title: "Renamed" },
      { priority: "critical" },
      { projectId: null },
      { estimatedTime: 5_400_000 },
      { estimatedTime: null },
    ]);
    await expect
      .poll(async () => (await readStore<{ title: string }>(page, "activityLogs")).map((e) => e.title))
      .toEqual(["Renamed priority → critical", "Renamed → Unassigned"]);
  });

  it("shows Unblocked only when every dependency is done, and counts the blockers", async () => {
    await open("/tasks/1", { ...detailRecords, tasks: [task(1, { title: "Main", status: "blocked", dependencies: [2, 3] }), task(2, { status: "done" }), task(3, { status: "in_progress" })] });
    await page.getByText("Blocked by 1 task", { exact: true }).waitFor();
    await expect.poll(() => page.locator("[data-slot=status-badge]").first().innerText()).toBe("BLOCKED");
    await expect.poll(() => page.locator("[data-slot=task-control-bar]").getByRole("button", { name: "Play", exact: true }).isDisabled()).toBe(true);
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "blocked", dependencies: [2, 9] }), task(2, { status: "done" })] });
    await expect.poll(() => page.locator("[data-slot=status-badge]").first().innerText()).toBe("UNBLOCKED");
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "blocked", dependencies: [2, 3] }), task(2, { status: "paused" }), task(3, { status: "paused" })] });
    await page.getByText("Blocked by 2 tasks").waitFor();
  });

  it("changes the status from the select, offering only allowed statuses", async () => {
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "not_started" })] });
    await page.getByRole("combobox", { name: "Update_Status" }).click();
    const options = page.getByRole("option");
    await expect
      .poll(() => options.evaluateAll((els) => els.filter((e) => !e.hasAttribute("data-disabled")).map((e) => e.textContent?.trim())))
      .toEqual(["checknot started", "in progress", "blocked"]);
    await page.getByRole("option", { name: "blocked" }).click();
    await toast(page, "Status updated to blocked").waitFor();
    await expect.poll(() => readStore(page, "activityLogs")).toEqual([expect.objectContaining({ title: "Main → blocked", detail: "not_started → blocked" })]);
    await expect.poll(() => readStore(page, "notifications")).toEqual([expect.objectContaining({ title: "Status Changed", message: "Main → blocked" })]);
  });

  it("runs the timer from the control bar: play, pause, then stop as partial done", async () => {
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "paused" })] });
    const control = (name: string) => page.locator("[data-slot=task-control-bar]").getByRole("button", { name, exact: true });
    await expect.poll(() => control("Play").isEnabled()).toBe(true);
    await expect.poll(() => control("Pause").isDisabled()).toBe(true);
    await control("Play").click();
    await toast(page, "Timer started").waitFor();
    const elapsed = () => page.locator("[data-slot=task-control-bar] .font-mono").innerText();
    const first = await elapsed();
    await expect.poll(elapsed, { timeout: 3000 }).not.toBe(first);
    await control("Pause").click();
    await toast(page, "Timer paused").waitFor();
    await control("Stop").click();
    await page.getByRole("menuitem", { name: "Partial Done" }).click();
    await toast(page, "Task marked as partial done").waitFor();
    await expect.poll(async () => (await readStore<{ title: string }>(page, "notifications")).map((n) => n.title).sort()).toEqual(
      ["Partial Completion", "Timer Paused", "Timer Started"],
    );
    expect((await readStore<{ status: string }>(page, "tasks"))[0]!.status).toBe("partial_done");
  });

  it("refuses a dependency that would close a cycle and accepts removals", async () => {
    await open("/tasks/1", detailRecords);
    const picker = page.getByRole("list", { name: "Tasks to depend on" });
    await picker.getByRole("button", { name: /Follower/ }).click();
    await toast(page, "Adding this dependency would create a cycle").waitFor();
    expect((await readStore<{ id: number; dependencies: number[] }>(page, "tasks")).find((t) => t.id === 1)!.dependencies).toEqual([2, 3]);
    await page.getByRole("button", { name: "Remove dependency Prerequisite" }).click();
    await toast(page, "Dependencies updated").waitFor();
    await expect.poll(bodies).toEqual([{ dependencies: [3] }]);
    expect(await page.locator("[data-relation=blocking]").innerText()).toContain("Follower");
    expect(await page.locator("[data-relation=blocked-by]").innerText()).toContain("Open prerequisite");
  });

  it("draws the dependency candidates as their box is scrolled or walked by keyboard, up to the last", async () => {
    const many = Array.from({ length: 300 }, (_, i) => task(i + 2, { title: `Candidate ${String(i + 2).padStart(3, "0")}` }));
    await open("/tasks/1", { tasks: [task(1, { title: "Main" }), ...many] });
    const picker = page.getByRole("list", { name: "Tasks to depend on" });
    await picker.getByRole("button").first().waitFor();
    expect(await picker.getByRole("button").count()).toBeLessThan(100);
    // Tab from the filter along the rows, past those drawn at first.
    await page.getByLabel("Filter tasks").focus();
    for (let i = 0; i < 45; i++) await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain("Candidate 046");
    // Scrolling the box to its end, again and again, reaches the last candidate.
    await expect
      .poll(async () => {
        await picker.evaluate((box) => box.scrollTo(0, box.scrollHeight));
        return picker.getByRole("button", { name: /Candidate 301/ }).count();
      })
      .toBe(1);
  });

  it("adds and removes links and tags; unsafe addresses are never followable", async () => {
    await open("/tasks/1", detailRecords);
    const address = page.getByRole("textbox", { name: "Link address" });
    await typeInto(address, "https://docs.example.com");
    await address.press("Enter");
    await expect.poll(() => address.inputValue()).toBe("");
    await typeInto(page.getByRole("textbox", { name: "Link label" }), "Evil");
    await typeInto(address, "javascript:alert(1)");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    const links = page.locator("section[aria-label='External Links'] li");
    await expect.poll(() => links.count()).toBe(2);
    const safe = links.nth(0).getByRole("link");
    expect([await safe.innerText(), await safe.getAttribute("target"), await safe.getAttribute("rel")]).toEqual(["https://docs.example.com", "_blank", "noopener noreferrer"]);
    expect(await links.nth(1).getByRole("link").count()).toBe(0);
    await links.nth(0).hover();
    await page.getByRole("button", { name: "Remove link https://docs.example.com" }).click();
    await expect.poll(() => links.count()).toBe(1);

    const tag = page.getByRole("textbox", { name: "Add tag" });
    await typeInto(tag, "backend");
    await tag.press("Enter");
    await expect.poll(() => tag.inputValue()).toBe("");
    await typeInto(tag, "backend");
    await tag.press("Enter");
    // List edits run one after another, so once the removal below is stored the refused add has
    // been answered: a tag already there is refused and its text stays.
    await page.getByRole("button", { name: "Remove tag backend" }).click();
    await expect.poll(bodies).toEqual([
      { links: [{ label: "https://docs.example.com", url: "https://docs.example.com" }] },
      { links: [{ label: "https://docs.example.com", url: "https://docs.example.com" }, { label: "Evil", url: "javascript:alert(1)" }] },
      { links: [{ label: "Evil", url: "javascript:alert(1)" }] },
      { tags: ["backend"] },
      { tags: [] },
    ]);
    expect(await tag.inputValue()).toBe("backend");
  });

  it("lists sessions newest first with the total, and the task's activity with its styles", async () => {
    await open("/tasks/1", {
      ...detailRecords,
      activityLogs: [
        { id: 1, action: "task_unlinked", title: "Unlinked #1", entityType: "task", entityId: 1, createdAt: now - 5000 },
        { id: 2, action: "link_added", title: "Link added to: Main", detail: "https://x.test", entityType: "task", entityId: 1, createdAt: now - 1000 },
        { id: 3, action: "timer_started", title: "Other task", entityType: "task", entityId: 2, createdAt: now },
      ],
    } as Seed);
    const sessions = page.locator("section[aria-label='Session Timeline'] li");
    await expect.poll(() => sessions.count()).toBe(2);
    expect(await sessions.evaluateAll((els) => els.map((e) => e.textContent))).toEqual([
      expect.stringContaining("Duration: 00:05:00"),
      expect.stringContaining("Duration: 01:00:00"),
    ]);
    expect(await page.locator("section[aria-label='Total Time']").innerText()).toContain("1h 5m");
    const entries = page.locator("section[aria-label='Activity Log'] li");
    await expect.poll(() => entries.count()).toBe(2);
    expect(await entries.evaluateAll((els) => els.map((e) => e.getAttribute("data-action")))).toEqual(["link_added", "task_unlinked"]);
    expect(await entries.nth(1).locator("[data-slot=icon]").innerText()).toBe("info");
    expect(await page.locator("section[aria-label='Activity Log']").innerText()).toContain("2 events");
  });

  it("a long session history: every session reachable by scrolling, newest first, and the place kept on the way back", async () => {
    // Session i lasts i seconds, so each row's duration names it.
    const history = Array.from({ length: 200 }, (_, i) => ({ id: i + 1, taskId: 1, start: now - (201 - i) * 60_000, end: now - (201 - i) * 60_000 + (i + 1) * 1000 }));
    await open("/tasks/1", { tasks: [task(1, { title: "Long", status: "in_progress" })], sessions: [...history, { id: 201, taskId: 1, start: Date.now() - 2000 }] });
    const rows = page.locator("section[aria-label='Session Timeline'] li");
    await rows.first().waitFor();
    expect(await rows.first().getAttribute("data-open")).toBe("true");
    const openDuration = () => rows.first().innerText();
    const first = await openDuration();
    await expect.poll(openDuration, { timeout: 3000 }).not.toBe(first);
    // Far rows are not drawn; scrolling down most of a screen at a time reaches each of them in order.
    expect(await rows.count()).toBeLessThan(201);
    const seen: string[] = [];
    const drawnDurations = () =>
      rows.evaluateAll((els) => els.map((e) => (e.getAttribute("data-open") === "true" ? "open" : e.textContent!.replace(/^.*Duration: /, ""))));
    // Every block that meets the viewport holds its rows.
    const viewFilled = () =>
      page.evaluate(() =>
        [...document.querySelectorAll("section[aria-label='Session Timeline'] ol")].every((list) => {
          const box = list.getBoundingClientRect();
          return list.children.length > 0 || box.bottom < 0 || box.top > innerHeight;
        }),
      );
    for (let y = 0; ; y += 800) {
      await page.evaluate((top) => scrollTo(0, top), y);
      await expect.poll(viewFilled).toBe(true);
      const bottom = await page.evaluate(() => scrollY + innerHeight >= document.documentElement.scrollHeight - 1);
      const shown = await drawnDurations();
      for (const duration of shown) if (!seen.includes(duration)) seen.push(duration);
      if (bottom) break;
    }
    const seconds = (n: number) => `00:${String(Math.floor(n / 60)).padStart(2, "0")}:${String(n % 60).padStart(2, "0")}`;
    expect(seen).toEqual(["open", ...Array.from({ length: 200 }, (_, i) => seconds(200 - i))]);

    // A row deep in the list, then another screen and back: the same row at the same place.
    const deep = rows.filter({ hasText: `Duration: ${seconds(40)}` });
    await deep.scrollIntoViewIfNeeded();
    const top = await deep.evaluate((e) => Math.round(e.getBoundingClientRect().top));
    await page.getByRole("link", { name: "Dashboard" }).first().click();
    await page.waitForURL(`${server.origin}/dashboard`);
    await page.goBack();
    await expect.poll(() => deep.evaluate((e) => Math.round(e.getBoundingClientRect().top)).catch(() => null)).toBe(top);
  });

  it.each(["dark", "light"])("a long session timeline in the %s theme has no serious or critical violations, far blocks included", async (theme) => {
    const history = Array.from({ length: 120 }, (_, i) => ({ id: i + 1, taskId: 1, start: now - (121 - i) * 60_000, end: now - (120 - i) * 60_000 }));
    await open("/tasks/1", { tasks: [task(1, { title: "Long" })], sessions: history }, theme);
    await page.locator("section[aria-label='Session Timeline'] li").first().waitFor();
    expect(await page.locator("section[aria-label='Session Timeline'] ol[aria-hidden=true]").count()).toBeGreaterThan(0);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);
  });

  it("sets and clears the due date from the calendar", async () => {
    await open("/tasks/1", detailRecords);
    await page.getByRole("button", { name: "Set due date" }).click();
    await typeInto(page.getByRole("spinbutton", { name: "Hour" }), "14");
    await expect.poll(() => page.getByRole("button", { name: /:00|:\d\d/ }).first().innerText()).toMatch(/14:\d\d$/);
    const selected = page.locator("[data-slot=calendar] [aria-selected=true] button, [data-slot=calendar] button[aria-selected=true], [data-slot=calendar] td[aria-selected=true] button");
    await selected.first().click();
    await expect.poll(() => page.getByRole("button", { name: "Set due date" }).count()).toBe(1);
    await expect.poll(() => bodies().at(-1)).toEqual({ dueDate: null });
  });
});

describe("bulk creation", () => {
  it("previews the titles and creates them all with the chosen defaults", async () => {
    await open("/tasks/bulk", { projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: Date.now() }] });
    const button = page.getByRole("button", { name: /^INJECT_/ });
    expect([await button.innerText(), await button.isDisabled()]).toEqual(["INJECT_0_TASKS", true]);
    await typeInto(page.getByLabel("Task_Identifiers"), "  Alpha  \n\nBeta\n   ");
    await expect.poll(() => page.locator("[data-slot=bulk-count]").innerText()).toBe("2 tasks detected");
    await expect.poll(() => page.getByRole("region", { name: "Preview" }).innerText()).toMatch(/PREVIEW — 2 TASKS\s+01\s*Alpha\s+02\s*Beta/);
    await page.getByRole("combobox", { name: "Default_Status" }).click();
    await page.getByRole("option", { name: "IN_PROGRESS" }).click();
    await page.getByRole("combobox", { name: "Assigned_Project" }).click();
    await page.getByRole("option", { name: "Atlas" }).click();
    await button.click();
    await page.waitForURL(`${server.origin}/dashboard`);
    await toast(page, "2 tasks injected").waitFor();
    const tasks = await readStore<{ title: string; status: string; projectId: number }>(page, "tasks");
    expect(tasks.map((t) => [t.title, t.status, t.projectId])).toEqual([
      ["Alpha", "in_progress", 1],
      ["Beta", "in_progress", 1],
    ]);
    expect(await readStore(page, "sessions")).toEqual([]);
    await expect
      .poll(() => writes().map((w) => [w.method, w.path, (w.body as { id: number; title: string }).title]))
      .toEqual([
        ["POST", "/api/tasks", "Alpha"],
        ["POST", "/api/tasks", "Beta"],
      ]);
  });
});

describe("moving between tasks", () => {
  const records: Seed = {
    tasks: [
      task(1, { title: "First", description: "first text", dependencies: [2], estimatedTime: 2_700_000 }),
      task(2, { title: "Second", description: "second text", estimatedTime: 1_800_000 }),
    ],
  };

  it("drops the open editor and pending text of one task when another is opened", async () => {
    await open("/tasks/1", records);
    await page.getByRole("button", { name: "Edit", exact: true }).click();
    await typeInto(page.getByPlaceholder("Describe the task requirements..."), "meant for the first");
    await page.getByRole("textbox", { name: "Add tag" }).pressSequentially("pending-tag");
    await page.getByRole("textbox", { name: "Link address" }).pressSequentially("https://pending.example");
    await page.locator("[data-relation=blocked-by]").click();
    await page.waitForURL(`${server.origin}/tasks/2`);
    await page.getByRole("heading", { name: "Second" }).waitFor();
    expect(await page.getByPlaceholder("Describe the task requirements...").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Save", exact: true }).count()).toBe(0);
    expect(await page.getByRole("textbox", { name: "Add tag" }).inputValue()).toBe("");
    expect(await page.getByRole("textbox", { name: "Link address" }).inputValue()).toBe("");
    expect(await page.locator("section[aria-label='Technical Specifications']").innerText()).toContain("second text");
    expect((await readStore<{ id: number; description: string }>(page, "tasks")).map((t) => t.description)).toEqual(["first text", "second text"]);
    expect(writes().filter((w) => w.method === "PATCH")).toEqual([]);
  });

  it("keeps typed digits, commits the estimate on Enter, follows other tasks and outside changes, and refuses negatives", async () => {
    await open("/tasks/1", { tasks: [task(1, { title: "First", dependencies: [2] }), task(2, { title: "Second", estimatedTime: 1_800_000 })] });
    const estimate = page.getByRole("spinbutton", { name: "Estimation" });
    await estimate.click();
    await estimate.pressSequentially("45");
    expect(await estimate.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await estimate.inputValue()).toBe("45");
    await estimate.press("Enter");
    await page.getByText("45Mins").waitFor();
    await expect.poll(async () => (await readStore<{ id: number; estimatedTime?: number }>(page, "tasks"))[0]!.estimatedTime).toBe(2_700_000);
    await expect.poll(() => writes().map((w) => w.body)).toEqual([{ estimatedTime: 2_700_000 }]);

    // Backspacing to empty keeps the focus; leaving the field removes the estimate.
    await estimate.press("Backspace");
    await estimate.press("Backspace");
    expect(await estimate.evaluate((el) => el === document.activeElement)).toBe(true);
    await estimate.blur();
    await expect.poll(() => page.getByText("45Mins").count()).toBe(0);

    await page.locator("[data-relation=blocked-by]").click();
    await page.getByRole("heading", { name: "Second" }).waitFor();
    await expect.poll(() => estimate.inputValue()).toBe("30");
    // Another tool changes the estimate through the companion server.
    await companion.streamOpened();
    const now = new Date().toISOString();
    companion.send("task_updated", {
      payload: { id: 2, title: "Second", status: "not_started", priority: "medium", dependencies: [], estimated_time: 5_400_000, created_at: now, updated_at: now },
    });
    await expect.poll(() => estimate.inputValue()).toBe("90");
    await page.getByText("1Hrs 30Mins").waitFor();

    await typeInto(estimate, "-5");
    await estimate.press("Enter");
    await expect.poll(() => estimate.inputValue()).toBe("90");
    expect((await readStore<{ id: number; estimatedTime?: number }>(page, "tasks"))[1]!.estimatedTime).toBe(5_400_000);
  });

  it("an address that is no number shows the not-found view inside a working frame", async () => {
    await open("/tasks/abc");
    await page.getByText("Task Not Found").waitFor();
    expect(await page.getByRole("navigation", { name: "Main" }).isVisible()).toBe(true);
  });

  it("a screen that fails shows its own error, and the frame still works", async () => {
    // A record that breaks the screen: a title that is no text.
    await open("/tasks/new", { tasks: [task(1, { title: null })] });
    await page.getByText("Something went wrong on this screen").waitFor();
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: /Dashboard/ }).click();
    await page.waitForURL(`${server.origin}/dashboard`);
    await expect.poll(() => page.getByText("Something went wrong on this screen").count()).toBe(0);
  });
});

describe("double submits", () => {
  it("a double click on the form's submit creates one task", async () => {
    await open("/tasks/new");
    await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Once");
    await page.getByRole("button", { name: "INITIALIZE_TASK_SEQUENCE" }).dblclick();
    await page.waitForURL(`${server.origin}/dashboard`);
    await toast(page, 'Task "Once" initialized').waitFor();
    expect((await readStore<{ title: string }>(page, "tasks")).map((t) => t.title)).toEqual(["Once"]);
  });

  it("a double click on the bulk submit creates each line once", async () => {
    await open("/tasks/bulk");
    await typeInto(page.getByLabel("Task_Identifiers"), "One\nTwo\nThree");
    const button = page.getByRole("button", { name: "INJECT_3_TASKS" });
    await button.dblclick();
    await page.waitForURL(`${server.origin}/dashboard`);
    expect((await readStore<{ title: string }>(page, "tasks")).map((t) => t.title)).toEqual(["One", "Two", "Three"]);
  });
});

describe("layout of the task screens", () => {
  const longTitle = "A".repeat(400);
  const scrollsSideways = () => page.evaluate(() => document.documentElement.scrollWidth > document.documentElement.clientWidth);

  it("breaks a long title without spaces on the dashboard, the detail screen and in the delete dialog", async () => {
    await open("/dashboard", { tasks: [task(1, { title: longTitle, dependencies: [2] }), task(2, { title: `B${longTitle}` })] });
    await card(1).waitFor();
    expect(await scrollsSideways()).toBe(false);
    await (await openMenu(1)).getByRole("button", { name: "Delete Task" }).click();
    const dialog = await page.getByRole("alertdialog").boundingBox();
    expect(dialog!.x + dialog!.width).toBeLessThanOrEqual(1280);
    await page.keyboard.press("Escape");
    await page.goto(`${server.origin}/tasks/1`);
    await page.locator("[data-relation=blocked-by]").waitFor();
    expect(await scrollsSideways()).toBe(false);
  });

  it("centres the control bar on the content, clear of the sidebar, with toasts above it", async () => {
    await page.setViewportSize({ width: 1100, height: 800 });
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "paused" })] });
    const bar = page.locator("[data-slot=task-control-bar] > div").last();
    await bar.waitFor();
    const content = (await page.locator("[data-slot=sidebar-inset]").boundingBox())!;
    const box = (await bar.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(content.x);
    expect(Math.abs(box.x + box.width / 2 - (content.x + content.width / 2))).toBeLessThanOrEqual(2);
    await page.locator("[data-slot=task-control-bar]").getByRole("button", { name: "Play", exact: true }).click();
    const started = toast(page, "Timer started");
    await started.waitFor();
    const bottomOf = async () => {
      const box = (await started.boundingBox())!;
      return box.y + box.height;
    };
    await expect.poll(bottomOf).toBeLessThanOrEqual((await bar.boundingBox())!.y);
  });

  it("closes the Stop menu with Escape, and the calendar opens on the due date's month", async () => {
    const due = new Date();
    due.setMonth(due.getMonth() + 3, 15);
    await open("/tasks/1", { tasks: [task(1, { title: "Main", status: "paused", dueDate: due.getTime() })] });
    await page.locator("[data-slot=task-control-bar]").getByRole("button", { name: "Stop", exact: true }).click();
    await page.getByRole("menuitem", { name: "Mark Done" }).waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await page.locator("button", { has: page.locator("[data-slot=icon]", { hasText: "calendar_today" }) }).click();
    const month = due.toLocaleString("en-US", { month: "long" });
    await expect.poll(() => page.locator("[data-slot=calendar]").innerText()).toContain(month);
  });

  it("starts a new screen at the top and restores the position on the way back", async () => {
    await open("/dashboard", { tasks: Array.from({ length: 60 }, (_, i) => task(i + 1)) });
    await card(1).waitFor();
    await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
    await card(60).waitFor();
    await expect.poll(() => page.evaluate(() => document.documentElement.scrollHeight - innerHeight - scrollY)).toBeLessThan(2);
    const y = await page.evaluate(() => scrollY);
    expect(y).toBeGreaterThan(200);
    await card(60).click();
    await page.waitForURL(`${server.origin}/tasks/60`);
    await expect.poll(() => page.evaluate(() => scrollY)).toBe(0);
    // The task's screen is drawn, holding its own live queries, before the way back.
    await page.locator("section[aria-label='Session Timeline']").waitFor();
    await page.goBack();
    // Back where it was, or as far as the page, drawn anew, now reaches; while it is still being
    // drawn it may briefly be shorter, so the two conditions are awaited together.
    await expect
      .poll(() => page.evaluate((was) => scrollY > 200 && scrollY - Math.min(was, document.documentElement.scrollHeight - innerHeight) > -5, y))
      .toBe(true);
  });
});
