import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { seed, task, type Seed } from "../support/seed";
import { toast } from "../support/typing";

// The analytics overview and the timeline in Chromium, against seeded records.
const browser = browserPage({ width: 1280, height: 900 });
let page: Page;
beforeEach(() => {
  page = browser.page;
});

const minute = 60_000;
// Screens are loaded when first opened; a loaded machine takes its time.
const loaded = { timeout: 20_000 };

async function open(path: string, records: Seed = {}, theme = "dark") {
  await page.goto(`${browser.origin}${path}`);
  await seed(page, records);
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  await page.locator("[data-slot=content]").waitFor();
}

const panel = (title: string) => page.locator(`[data-panel="${title}"]`);
/** The categories a panel's chart draws, in order (a screen's charts draw one a frame: poll). */
const categories = (title: string) => panel(title).locator("[data-category]").evaluateAll((nodes) => nodes.map((n) => n.getAttribute("data-category")));
const tiles = () => page.locator("[data-slot=stat-tile]").allInnerTexts();

/** One project, three tasks (the first done), a closed 90-minute session yesterday and one running since a second ago. */
function workedOn(): Seed {
  const now = Date.now();
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  yesterday.setHours(10, 0, 0, 0);
  return {
    projects: [{ id: 1, name: "Sixteen letters!", color: "#ff00ff", type: "active_project", createdAt: now }],
    tasks: [
      task(1, { title: "A title of twenty-five!!!", status: "done", projectId: 1, estimatedTime: 120 * minute }),
      task(2, { title: "Second", status: "paused" }),
      task(3, { title: "Third" }),
    ],
    sessions: [
      { id: 1, taskId: 1, start: yesterday.getTime(), end: yesterday.getTime() + 90 * minute },
      { id: 2, taskId: 2, start: now - 1000 },
    ],
  };
}

describe("analytics overview", () => {
  it("shows the empty state without tasks and sessions", async () => {
    await open("/analytics");
    await page.getByText("No Analytics Data").waitFor(loaded);
    await page.getByRole("heading", { name: "System Performance" }).waitFor();
  });

  it("shows the headline figures, the ring, the allocation and every chart's rows", async () => {
    await open("/analytics", workedOn());
    await page.getByText("UPLINK ACTIVE").waitFor(loaded);
    expect(await tiles()).toEqual([
      expect.stringMatching(/^TOTAL FOCUSED TIME\n+1\.5hrs\n+trending_up\n+01:30:\d\d TRACKED$/),
      expect.stringMatching(/^TASKS COMPLETED\n+1\n+check_circle\n+3 TOTAL TASKS$/),
      expect.stringMatching(/^FOCUS VELOCITY\n+0\.33v\n+bolt\n+ACTIVE PERFORMANCE$/),
    ]);
    // Three statuses with one task each: the first in task order leads.
    await expect.poll(() => page.getByRole("region", { name: "Status Distribution" }).innerText()).toMatch(/33%\n+DONE\n+Done\n+1\n+Paused\n+1\n+Not Started\n+1$/);
    expect(await page.locator("[data-slot=allocation-row]").allInnerTexts()).toEqual(["SIXTEEN LETTERS!\n1.5H"]);
    await expect.poll(() => categories("Task Time Breakdown")).toEqual(["A title of twenty-fi…", "Second"]);
    await expect.poll(() => categories("Daily Session Activity")).toHaveLength(31);
    await expect.poll(() => categories("Focus Hours by Day of Week")).toEqual(["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]);
    expect(await panel("Session Length Distribution").innerText()).toContain("100%\nDEEP WORK (1H+)");
    await expect.poll(() => categories("Project Burndown")).toEqual(["Sixteen letters…"]);
    expect(await panel("Status Flow Over Time").innerText()).toMatch(/NOT STARTED[\s\S]*DONE/);

    // The tooltip of a bar.
    await panel("Task Time Breakdown").locator('[data-category="A title of twenty-fi…"]').hover();
    await expect.poll(() => panel("Task Time Breakdown").innerText()).toContain("Time : 1.50h");
  });

  it("shows each chart as a table of the numbers it draws, and back", async () => {
    await open("/analytics", workedOn());
    await panel("Status Flow Over Time").waitFor(loaded);
    const table = (title: string) => panel(title).locator("table");
    /** A panel's table rows, each as its cells' texts. */
    const cells = (title: string) => table(title).locator("tbody tr").evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
    const toggle = (title: string) => panel(title).getByRole("button", { name: "Show as table" });
    const ringToggle = page.getByRole("region", { name: "Status Distribution" }).getByRole("button", { name: "Show as table" });

    for (const title of ["Task Time Breakdown", "Daily Session Activity", "Focus Hours by Day of Week", "Session Length Distribution", "Project Burndown", "Status Flow Over Time"]) {
      expect(await toggle(title).getAttribute("aria-pressed")).toBe("false");
      await toggle(title).click();
      await table(title).waitFor();
      expect(await toggle(title).getAttribute("aria-pressed")).toBe("true");
    }
    await ringToggle.click();

    // 90 minutes on the first task; the second runs since a second ago.
    expect(await cells("Task Time Breakdown")).toEqual([["A title of twenty-fi…", "1.50h"], ["Second", expect.stringMatching(/^0\.0\dh$/)]]);
    expect(await table("Task Time Breakdown").locator("thead th").allInnerTexts()).toEqual(["TASK", "TIME"]);
    const daily = await cells("Daily Session Activity");
    expect(daily).toHaveLength(31);
    // Yesterday's 90 minutes; today holds only the running session's seconds.
    expect(daily.filter(([, h]) => !/^0\.0\dh$/.test(h!)).map(([, h]) => h)).toEqual(["1.50h"]);
    const weekdays = await cells("Focus Hours by Day of Week");
    expect(weekdays.map(([day]) => day)).toEqual(["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]);
    // Yesterday's weekday alone holds more than the running session's seconds.
    expect(weekdays.filter(([, h]) => !/^0\.0\dh$/.test(h!))).toHaveLength(1);
    const lengths = await cells("Session Length Distribution");
    expect(lengths.map(([, count]) => count).filter((c) => c !== "0 sessions")).toEqual(["1 sessions"]);
    expect(await cells("Project Burndown")).toEqual([["Sixteen letters…", "2.00h", "1.50h"]]);
    expect(await table("Project Burndown").locator("thead th").allInnerTexts()).toEqual(["PROJECT", "ESTIMATED", "ACTUAL"]);
    // One task of each of three statuses on its day of creation.
    const flow = await cells("Status Flow Over Time");
    expect(await table("Status Flow Over Time").locator("thead th").allInnerTexts()).toEqual(["DAY", "NOT STARTED", "IN PROGRESS", "PAUSED", "BLOCKED", "PARTIAL DONE", "DONE"]);
    expect(flow.at(-1)!.slice(1)).toEqual(["1", "0", "1", "0", "0", "1"]);
    const ring = await page.getByRole("region", { name: "Status Distribution" }).locator("tbody tr").allInnerTexts();
    expect(ring.map((r) => r.split("\t"))).toEqual([["Done", "1"], ["Paused", "1"], ["Not Started", "1"]]);

    await toggle("Project Burndown").click();
    await panel("Project Burndown").locator("[data-category]").waitFor();
    expect(await table("Project Burndown").count()).toBe(0);
    expect(await toggle("Project Burndown").getAttribute("aria-pressed")).toBe("false");
  });

  it("reaches every bar and slice by keyboard, one tab stop per chart, showing its tooltip and a focus ring", async () => {
    await open("/analytics", workedOn());
    await panel("Task Time Breakdown").locator("[data-category]").first().waitFor(loaded);
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute("data-category"));
    const tooltip = (title: string) => panel(title).locator(".visx-tooltip");

    await panel("Task Time Breakdown").getByRole("button", { name: "Show as table" }).focus();
    await page.keyboard.press("Tab");
    expect(await focused()).toBe("A title of twenty-fi…");
    await expect.poll(() => tooltip("Task Time Breakdown").innerText()).toMatch(/A TITLE OF TWENTY-FI…\s+Time : 1\.50h/);
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement!).stroke);
    expect(ring).not.toBe("none");
    await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe("Second");
    await expect.poll(() => tooltip("Task Time Breakdown").innerText()).toMatch(/^SECOND\s+Time : 0\.0\dh$/);
    // The last point stays the chart's tab stop; Tab leaves the chart.
    await page.keyboard.press("Tab");
    expect(await focused()).toBeNull();
    expect(await tooltip("Task Time Breakdown").count()).toBe(0);
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toBe("Second");

    // The daily chart: End goes to today, with the running session's time.
    await panel("Daily Session Activity").getByRole("button", { name: "Show as table" }).focus();
    await page.keyboard.press("Tab");
    await page.keyboard.press("End");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => tooltip("Daily Session Activity").innerText()).toMatch(/Hours : 1\.50h$/);

    // The ring's slices, by name and count.
    const status = page.getByRole("region", { name: "Status Distribution" });
    await status.getByRole("button", { name: "Show as table" }).focus();
    await page.keyboard.press("Tab");
    await expect.poll(() => status.locator(".visx-tooltip").innerText()).toMatch(/^DONE\s+Tasks : 1$/);
    await page.keyboard.press("End");
    await expect.poll(() => status.locator(".visx-tooltip").innerText()).toMatch(/^NOT STARTED\s+Tasks : 1$/);
  });

  it("narrows the task chart by project and by a picked range; clearing the daily range keeps the days with sessions", async () => {
    await open("/analytics", workedOn());
    await panel("Task Time Breakdown").waitFor(loaded);
    // Keyboard: on the closed filter, typing a name's first letter takes it.
    await page.getByRole("combobox", { name: "Project filter" }).focus();
    await page.keyboard.press("s");
    await expect.poll(() => categories("Task Time Breakdown")).toEqual(["A title of twenty-fi…"]);
    await page.getByRole("combobox", { name: "Project filter" }).click();
    await page.getByRole("option", { name: "All Projects" }).click();
    await expect.poll(() => categories("Task Time Breakdown")).toHaveLength(2);

    // Today only (a first pick is a one-day range): the running session's task.
    await page.getByRole("button", { name: "Task time range: Select date range" }).click();
    await page.locator("[data-today] button").first().click();
    await page.getByRole("button", { name: "Apply" }).click();
    await expect.poll(() => categories("Task Time Breakdown")).toEqual(["Second"]);
    const trigger = page.getByRole("button", { name: /^Task time range: [A-Z][a-z]{2} \d+ — [A-Z][a-z]{2} \d+$/ });
    await trigger.waitFor();
    // The closed picker hands focus back to its trigger when its exit animation ends; a picker
    // opened before that would lose focus to it and close.
    await page.locator("[data-slot=popover-content]").waitFor({ state: "detached" });

    await page.getByRole("button", { name: /^Daily activity range: / }).click();
    await page.getByRole("button", { name: "Clear" }).click();
    await expect.poll(() => categories("Daily Session Activity")).toHaveLength(2);
    await page.getByRole("button", { name: "Daily activity range: Select date range" }).waitFor();
  });

  it("with tasks but no sessions, shows each time panel's empty message", async () => {
    await open("/analytics", { tasks: [task(1)] });
    await page.getByText("No task data for selected filters").waitFor(loaded);
    for (const text of ["No project time tracked yet", "No session data", "No completed sessions to analyze", "No project data with estimates or tracked time"]) {
      await page.getByText(text, { exact: true }).waitFor();
    }
    // Daily rows over the whole default range are zeros, not an empty chart.
    await expect.poll(() => categories("Daily Session Activity")).toHaveLength(31);
  });

  it("with sessions whose tasks are gone, is not empty but has no task panels", async () => {
    await open("/analytics", { sessions: [{ id: 1, taskId: 9, start: Date.now() - 60 * minute, end: Date.now() }] });
    await page.getByText("No tasks yet").waitFor(loaded);
    await page.getByText("No task data to visualize").waitFor();
    expect(await tiles()).toEqual([expect.stringContaining("1.0hrs"), expect.stringContaining("0 TOTAL TASKS"), expect.stringContaining("NO COMPLETIONS YET")]);
  });

  it.each(["dark", "light"])("passes axe in the %s theme", async (theme) => {
    await open("/analytics", workedOn(), theme);
    await panel("Status Flow Over Time").waitFor(loaded);
    expect(await axeFindings(page)).toEqual([]);
  });
});

describe("timeline", () => {
  function recent(): Seed {
    const now = Date.now();
    return {
      projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: now }],
      tasks: [task(1, { title: "Blocked work", status: "blocked", projectId: 1 }), task(2, { title: "Done, \"quoted\"", status: "done", tags: ["=sum"] })],
      sessions: [
        { id: 1, taskId: 1, start: now - 3 * 60 * minute, end: now - 2.5 * 60 * minute },
        { id: 2, taskId: 2, start: now - 2 * 60 * minute, end: now - 2 * 60 * minute + 29 * minute },
        { id: 3, taskId: 9, start: now - 10 * minute, end: now - 5 * minute },
        { id: 4, taskId: 1, start: now - 1000 },
        // Forty days ago: outside every window, still the first session and in the table.
        { id: 5, taskId: 2, start: now - 960 * 60 * minute, end: now - 960 * 60 * minute + 10 * minute },
      ],
    };
  }

  it("with no sessions: zero figures, seven empty columns and the empty table", async () => {
    await open("/analytics/timeline", { tasks: [task(1)] });
    await page.locator("[data-slot=uptime]").waitFor(loaded);
    expect(await page.locator("[data-slot=uptime]").innerText()).toBe("00:00:00");
    expect(await tiles()).toEqual([
      expect.stringMatching(/^WEEKLY OUTPUT\n+0\.0hrs\n+trending_down\n+IDLE$/),
      expect.stringMatching(/^DEEP WORK RATIO\n+0%\n+trending_down\n+BELOW TARGET$/),
      expect.stringMatching(/^TASKS COMPLETED\n+0\n+trending_down\n+OF 1 TOTAL$/),
      expect.stringMatching(/^BLOCKED TIME\n+0\.0hrs\n+trending_up\n+CLEAR$/),
    ]);
    await expect.poll(() => categories("Resource Allocation")).toEqual(["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]);
    await page.getByText("No session data available").waitFor();
  });

  it("shows the seven-day figures, switches the allocation window, and lists the latest sessions", async () => {
    await open("/analytics/timeline", recent());
    await page.locator("[data-slot=uptime]").waitFor(loaded);
    expect(await page.locator("[data-slot=uptime]").innerText()).toMatch(/^960:00:\d\d$/);
    const [weekly, deep, done, blocked] = await tiles();
    expect(weekly).toMatch(/^WEEKLY OUTPUT\n+1\.1hrs\n+trending_up\n+\+ACTIVE$/);
    // 30 of 64 minutes in sessions of half an hour or more.
    expect(deep).toMatch(/^DEEP WORK RATIO\n+47%\n+trending_down\n+BELOW TARGET$/);
    expect(done).toMatch(/^TASKS COMPLETED\n+1\n+trending_up\n+OF 2 TOTAL$/);
    expect(blocked).toMatch(/^BLOCKED TIME\n+0\.5hrs\n+trending_down\n+NEEDS ATTENTION$/);

    const windowButton = (name: string) => page.getByRole("button", { name, exact: true });
    expect(await windowButton("week").getAttribute("aria-pressed")).toBe("true");
    await windowButton("month").focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => windowButton("month").getAttribute("aria-pressed")).toBe("true");

    const rows = await page.locator("tbody tr").allInnerTexts();
    expect(rows.map((r) => r.split("\t").map((c) => c.trim()))).toEqual([
      ["In Progress", "#1 BLOCKED WORK", "Atlas", expect.stringMatching(/^[A-Z][a-z]{2} \d+, \d\d:\d\d$/), "LIVE", "LOW"],
      ["Done", "#9 UNKNOWN", "—", expect.any(String), "00:05:00", "LOW"],
      ["Done", "#2 DONE, \"QUOTED\"", "—", expect.any(String), "00:29:00", "LOW"],
      ["Blocked", "#1 BLOCKED WORK", "Atlas", expect.any(String), "00:30:00", "MED"],
      ["Done", "#2 DONE, \"QUOTED\"", "—", expect.any(String), "00:10:00", "LOW"],
    ]);
  });

  it("exports the sessions as CSV and everything as JSON, by download", async () => {
    await open("/analytics/timeline", recent());
    const menu = page.getByRole("button", { name: "Export Raw Data" });
    await menu.waitFor(loaded);

    // Keyboard: open the menu and take the first format.
    await menu.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("menuitem", { name: /CSV/ }).waitFor();
    const csvDownload = page.waitForEvent("download");
    await page.keyboard.press("Enter");
    const csvFile = await csvDownload;
    expect(csvFile.suggestedFilename()).toMatch(/^zandrel-sessions-\d{4}-\d{2}-\d{2}\.csv$/);
    await toast(page, `Exported 5 sessions to ${csvFile.suggestedFilename()}`).waitFor();
    const lines = readFileSync(await csvFile.path(), "utf8").split("\r\n");
    expect(lines[0]).toBe("date,start,end,duration_seconds,duration,task_id,task_title,project,status,tags");
    expect(lines.slice(1, -1).map((l) => l.split(",").slice(3))).toEqual([
      ["1800", "00:30:00", "1", "Blocked work", "Atlas", "blocked", ""],
      ["1740", "00:29:00", "2", '"Done', ' ""quoted"""', "", "done", "'=sum"],
      ["300", "00:05:00", "9", "", "", "", ""],
      // The running session, counted up to the export.
      [expect.stringMatching(/^\d+$/), expect.stringMatching(/^00:\d\d:\d\d$/), "1", "Blocked work", "Atlas", "blocked", ""],
      ["600", "00:10:00", "2", '"Done', ' ""quoted"""', "", "done", "'=sum"],
    ]);
    expect(lines.at(-1)).toBe("");
    // The running session has no end.
    expect(lines[4]!.split(",")[2]).toBe("");

    await menu.click();
    const jsonDownload = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: /JSON/ }).click();
    const jsonFile = await jsonDownload;
    expect(jsonFile.suggestedFilename()).toMatch(/^zandrel-data-\d{4}-\d{2}-\d{2}\.json$/);
    await toast(page, "Exported 2 tasks, 1 project and 5 sessions").waitFor();
    const data = JSON.parse(readFileSync(await jsonFile.path(), "utf8"));
    expect(Object.keys(data)).toEqual(["tasks", "projects", "sessions"]);
    expect(data.tasks[0]).toMatchObject({ id: 1, title: "Blocked work", status: "blocked", project_id: 1, due_date: null, tags: [] });
    expect(data.sessions.map((s: { id: number; task_id: number; end: string | null }) => [s.id, s.task_id, s.end === null])).toEqual([
      [1, 1, false],
      [2, 2, false],
      [3, 9, false],
      [4, 1, true],
      [5, 2, false],
    ]);
  });

  it("shows the latest 20 sessions, 20 more on each request, and leads from a row to its task", async () => {
    const now = Date.now();
    await open("/analytics/timeline", {
      tasks: [task(1, { title: "Older work" }), task(2, { title: "Newest work" })],
      sessions: Array.from({ length: 45 }, (_, i) => ({ id: i + 1, taskId: i === 44 ? 2 : 1, start: now - (45 - i) * 60 * minute, end: now - (45 - i) * 60 * minute + (i + 1) * minute })),
    });
    const rows = page.locator("tbody tr");
    await rows.first().waitFor(loaded);
    const status = page.getByRole("status").filter({ hasText: /^Showing/ });
    expect(await rows.count()).toBe(20);
    expect(await status.innerText()).toBe("SHOWING 20 OF 45 SESSIONS");
    // Newest first: session 45 lasted 45 minutes.
    expect(await rows.first().innerText()).toContain("00:45:00");

    const more = page.getByRole("button", { name: "Show 20 more" });
    await more.focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => rows.count()).toBe(40);
    expect(await rows.nth(39).innerText()).toContain("00:06:00");
    // The rows stay while more are read: the focus stays on the button, which now offers the rest.
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Show 5 more");
    await page.keyboard.press("Enter");
    await expect.poll(() => rows.count()).toBe(45);
    expect(await status.innerText()).toBe("SHOWING 45 OF 45 SESSIONS");
    expect(await page.getByRole("button", { name: /^Show \d+ more$/ }).count()).toBe(0);
    expect(await rows.last().innerText()).toContain("00:01:00");

    await rows.first().getByRole("link", { name: "Newest work" }).click();
    await page.waitForURL(`${browser.origin}/tasks/2`);
  });

  it.each(["dark", "light"])("passes axe in the %s theme", async (theme) => {
    await open("/analytics/timeline", recent(), theme);
    await page.locator("tbody tr").first().waitFor(loaded);
    expect(await axeFindings(page)).toEqual([]);
  });
});
