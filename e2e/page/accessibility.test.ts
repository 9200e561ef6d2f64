import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { seed, task, type Seed } from "../support/seed";

// Every screen, filled with records of every kind, checked by axe in both themes.
const browser = browserPage();
const minute = 60_000;
// Screens are loaded when first opened; a loaded machine takes its time.
const loaded = { timeout: 20_000 };

/** Tasks of every status (one without a description or sessions), projects of both kinds, sessions, notifications and activity. */
function records(): Seed {
  const now = Date.now();
  const statuses = ["not_started", "in_progress", "paused", "blocked", "partial_done", "done"];
  return {
    projects: [
      { id: 1, name: "Atlas", description: "Ship the **atlas**", color: "#00fbfb", type: "active_project", createdAt: now },
      { id: 2, name: "Bare", color: "#ff00ff", type: "active_project", createdAt: now },
      { id: 3, name: "Someday", color: "#69fd5d", type: "project_idea", createdAt: now },
    ],
    tasks: statuses.map((status, i) =>
      task(i + 1, {
        title: `Task ${status}`,
        status,
        priority: ["low", "medium", "high", "critical"][i % 4],
        projectId: i % 2 === 0 ? 1 : undefined,
        dependencies: i > 0 ? [i] : [],
        tags: i === 1 ? ["urgent", "ops"] : [],
        ...(i > 0 ? { description: `Details of ${status}`, estimatedTime: 90 * minute, dueDate: now + 86_400_000 } : {}),
      }),
    ),
    sessions: [
      ...Array.from({ length: 24 }, (_, i) => ({ id: i + 1, taskId: 2 + (i % 5), start: now - (i + 2) * 180 * minute, end: now - (i + 2) * 180 * minute + (10 + i * 5) * minute })),
      { id: 25, taskId: 2, start: now - 5 * minute },
    ],
    notifications: [
      { id: 1, title: "Timer", message: "You are working on: Task in_progress", type: "info", read: false, createdAt: now - minute },
      { id: 2, title: "Done", message: "Task done", type: "success", read: false, createdAt: now - 2 * minute },
      { id: 3, title: "Backup failed", message: "Disk full", type: "error", read: true, createdAt: now - 3 * minute },
    ],
    activityLogs: [
      { id: 1, action: "task_created", title: "Created Task done", entityType: "task", entityId: 6, createdAt: now - 10 * minute },
      { id: 2, action: "timer_started", title: "Started Task in_progress", entityType: "task", entityId: 2, createdAt: now - 5 * minute },
      { id: 3, action: "project_created", title: "Created Atlas", entityType: "project", entityId: 1, createdAt: now - 4 * minute },
      { id: 4, action: "tag_added", title: "Tagged", detail: "Added **urgent**", entityType: "task", entityId: 2, createdAt: now - 3 * minute },
    ],
  };
}

type Screen = [name: string, path: string, ready: (page: Page) => Promise<unknown>];

const first = (page: Page, selector: string) => page.locator(selector).first().waitFor(loaded);
const text = (page: Page, words: string) => page.getByText(words, { exact: true }).first().waitFor(loaded);

const screens: Screen[] = [
  ["dashboard", "/dashboard", (p) => first(p, "[data-slot=task-card]")],
  ["task detail", "/tasks/2", (p) => text(p, "Details of in_progress")],
  ["task detail without description or sessions", "/tasks/1", (p) => text(p, "No sessions recorded yet.")],
  ["new task", "/tasks/new", (p) => text(p, "System Input")],
  ["bulk", "/tasks/bulk", (p) => first(p, "textarea")],
  ["projects list", "/projects", (p) => first(p, "[data-slot=project-card]")],
  ["project ideas", "/projects", async (p) => {
    await p.getByRole("tab", { name: /Project Ideas/ }).click(loaded);
    await text(p, "Someday");
  }],
  ["project detail", "/projects/1", (p) => first(p, "[data-slot=task-card]")],
  ["project detail without description", "/projects/2", (p) => text(p, "No description provided.")],
  ["new project", "/projects/new", (p) => text(p, "Live_Preview")],
  ["dependency graph", "/dependencies", (p) => first(p, ".react-flow__node")],
  ["analytics", "/analytics", (p) => first(p, '[data-panel="Status Flow Over Time"] [data-category]')],
  ["analytics as tables", "/analytics", async (p) => {
    await first(p, '[data-panel="Status Flow Over Time"] [data-category]');
    for (const toggle of await p.getByRole("button", { name: "Show as table" }).all()) await toggle.click();
    await expect.poll(() => p.locator("[data-slot=content] svg[aria-label]").count()).toBe(0);
  }],
  ["timeline", "/analytics/timeline", (p) => first(p, "tbody tr")],
  ["archive", "/archive", (p) => first(p, "[data-slot=archive-row]")],
  ["activity log", "/activity", (p) => first(p, "li[data-action] a")],
  ["settings", "/settings", (p) => first(p, "[data-slot=content] h1")],
  ["notifications panel", "/dashboard", async (p) => {
    await p.getByRole("button", { name: /^Notifications/ }).click(loaded);
    await text(p, "Disk full");
  }],
  ["quick search", "/dashboard", async (p) => {
    await p.getByRole("combobox", { name: "Quick search" }).pressSequentially("task", loaded);
    await p.getByRole("listbox", { name: "Search results" }).waitFor();
  }],
];

/** Until every finite animation has ended: a panel caught while fading in has colours of no contrast. */
const settled = (page: Page) =>
  page.waitForFunction(() => document.fonts.status === "loaded" && document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity));

describe.each(["dark", "light"])("accessibility in the %s theme", (theme) => {
  it.each(screens)("%s has no serious or critical violations", async (_, path, ready) => {
    const { page } = browser;
    // Answered beforehand: with a timer running, the page would otherwise ask, and its toast would be checked half faded in.
    await page.context().grantPermissions(["notifications"]);
    await page.goto(`${browser.origin}/dashboard`);
    await seed(page, records());
    await page.evaluate((t) => localStorage.setItem("theme", t), theme);
    await page.goto(`${browser.origin}${path}`);
    await ready(page);
    await settled(page);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);
  });
});
