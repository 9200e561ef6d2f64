import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import type { CompanionDouble } from "../../page/src/test/companion-double";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { task, type Seed } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// The archive and the activity log in Chromium, writing to the recording companion.
const browser = browserPage({ width: 1280, height: 800 });
const recording = recordingCompanion(browser);
let companion: CompanionDouble;
let page: Page;

beforeEach(() => {
  page = browser.page;
  companion = recording.double;
});

// Screens are loaded when first opened; a loaded machine takes its time.
const loaded = { timeout: 20_000 };

const { open } = recording;

const project = (id: number, name: string) => ({ id, name, color: "#00fbfb", type: "active_project", createdAt: Date.now() });

describe("archive", () => {
  const hour = 3_600_000;
  const records = (): Seed => {
    const now = Date.now();
    return {
      projects: [project(1, "Atlas")],
      tasks: [
        task(1, { title: "Earlier", status: "done", projectId: 1, updatedAt: now - 2 * hour }),
        task(2, { title: "Later", status: "done", updatedAt: now - hour }),
        task(3, { title: "Open", status: "in_progress" }),
      ],
    };
  };

  it("counts every done task, lists the newest change first, and filters by project", async () => {
    await open("/archive", records());
    await page.getByText("2 tasks completed").waitFor(loaded);
    await expect.poll(() => page.locator("[data-slot=archive-row]").allInnerTexts()).toEqual([expect.stringContaining("Later"), expect.stringContaining("Earlier")]);
    const filter = page.getByRole("combobox", { name: "Filter by project" });
    // Keyboard: typing on the closed select takes the choice.
    await filter.focus();
    await page.keyboard.press("u");
    await expect.poll(() => page.locator("[data-slot=archive-row]").allInnerTexts()).toEqual([expect.stringContaining("Later")]);
    await filter.click();
    await page.getByRole("option", { name: "Atlas" }).click();
    await expect.poll(() => page.locator("[data-slot=archive-row]").allInnerTexts()).toEqual([expect.stringContaining("Earlier")]);
    await page.getByText("2 tasks completed").waitFor();
  });

  it("searches titles and descriptions as the user types", async () => {
    const now = Date.now();
    await open("/archive", {
      tasks: [task(1, { title: "Paint the hull", status: "done", updatedAt: now - 1000 }), task(2, { title: "Tune radio", description: "Check the relay", status: "done", updatedAt: now })],
    });
    const rows = () => page.locator("[data-slot=archive-row]").allInnerTexts();
    await expect.poll(rows, loaded).toEqual([expect.stringContaining("Tune radio"), expect.stringContaining("Paint the hull")]);
    await typeInto(page.getByRole("searchbox", { name: "Search archive" }), "RELAY");
    await expect.poll(rows).toEqual([expect.stringContaining("Tune radio")]);
    await typeInto(page.getByRole("searchbox", { name: "Search archive" }), "nothing like it");
    await page.getByText("No Archived Tasks").waitFor();
    expect(await page.getByText("2 tasks completed").count()).toBe(1);
  });

  it("reopens a task with one request, and shows the empty state when none is left", async () => {
    await open("/archive", { tasks: [task(5, { title: "Finished", status: "done" })] });
    await page.getByText("1 task completed").waitFor(loaded);
    const reopen = page.getByRole("button", { name: "Reopen Finished" });
    await reopen.focus();
    await page.keyboard.press("Enter");
    await page.getByText("No Archived Tasks").waitFor();
    await page.getByText("0 tasks completed").waitFor();
    // The toast leads to the reopened task.
    await toast(page, "Task reopened: Finished").getByRole("button", { name: "Open task" }).click();
    await page.waitForURL(/\/tasks\/5$/);
    await expect.poll(() => companion.requests.filter((r) => r.path.startsWith("/api/")).map(({ method, path, body }) => ({ method, path, body }))).toEqual([
      { method: "PATCH", path: "/api/tasks/5", body: { status: "in_progress" } },
    ]);
  });

  it.each(["dark", "light"])("passes axe in the %s theme", async (theme) => {
    await open("/archive", records(), theme);
    await page.locator("[data-slot=archive-row]").first().waitFor(loaded);
    expect(await axeFindings(page)).toEqual([]);
  });
});

describe("activity log", () => {
  const entries = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      id: i + 1,
      action: i === 0 ? "tag_added" : i === 1 ? "something_else" : "timer_started",
      title: `Event ${i + 1}`,
      ...(i === 0 ? { detail: "Added **urgent**", entityType: "task", entityId: 7 } : {}),
      ...(i === 1 ? { entityType: "task" } : {}),
      createdAt: Date.now() - (count - i) * 60_000,
    }));

  it("shows 50 of the newest 100 of 140, reveals the rest on scrolling, and reaches the older ones with Show more", async () => {
    await open("/activity", { activityLogs: entries(140) });
    const header = page.getByText(/events recorded/);
    await expect.poll(() => header.textContent(), loaded).toBe("140 events recorded · showing 50");
    expect(await page.locator("li[data-action]").count()).toBe(50);
    await page.getByText("Loading more · 50 remaining").waitFor();
    await page.locator("li[data-action]").last().scrollIntoViewIfNeeded();
    await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
    await expect.poll(() => page.locator("li[data-action]").count()).toBe(100);
    expect(await header.textContent()).toBe("140 events recorded · showing 100");
    expect(await page.getByText(/Loading more/).count()).toBe(0);
    // Newest first: entry 140 at the top, entry 41 last.
    expect(await page.locator("li[data-action]").first().textContent()).toContain("Event 140");
    expect(await page.locator("li[data-action]").last().textContent()).toContain("Event 41");

    const more = page.getByRole("button", { name: "Show more · 40 older" });
    await more.focus();
    await page.keyboard.press("Enter");
    await expect
      .poll(async () => {
        await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
        return page.locator("li[data-action]").count();
      })
      .toBe(140);
    expect(await header.textContent()).toBe("140 events recorded");
    expect(await page.locator("li[data-action]").last().textContent()).toContain("Event 1");
    expect(await page.getByRole("button", { name: /Show more/ }).count()).toBe(0);
  });

  it("filters by kind, links entries to their task or project while it exists", async () => {
    const now = Date.now();
    await open("/activity", {
      projects: [project(3, "Atlas")],
      tasks: [task(7, { title: "Seven" })],
      activityLogs: [
        { id: 1, action: "task_created", title: "Made seven", entityType: "task", entityId: 7, createdAt: now - 3000 },
        { id: 2, action: "task_deleted", title: "Removed eight", entityType: "task", entityId: 8, createdAt: now - 2000 },
        { id: 3, action: "project_created", title: "Made Atlas", entityType: "project", entityId: 3, createdAt: now - 1000 },
      ],
    });
    await expect.poll(() => page.getByText(/events recorded/).textContent(), loaded).toBe("3 events recorded");
    const list = page.locator("ol");
    await list.getByRole("link", { name: "project #3" }).waitFor();
    expect(await list.getByRole("link").allTextContents()).toEqual(["project #3", "task #7"]);
    expect(await page.locator('li[data-action="task_deleted"]').innerText()).toContain("TASK #8");

    // The kinds present, chosen by keyboard.
    const kind = page.getByRole("combobox", { name: "Filter by kind" });
    await kind.focus();
    await page.keyboard.press("Enter");
    expect(await page.getByRole("option").allTextContents()).toEqual([expect.stringContaining("All kinds"), "PROJECT CREATED", "TASK CREATED", "TASK DELETED"]);
    await page.getByRole("option", { name: "TASK CREATED" }).press("Enter");
    await expect.poll(() => page.locator("li[data-action]").allInnerTexts()).toEqual([expect.stringContaining("MADE SEVEN")]);
    expect(await page.getByText(/events recorded/).textContent()).toBe("1 events recorded");

    await list.getByRole("link", { name: "task #7" }).click();
    await page.waitForURL(/\/tasks\/7$/);
  });

  it("styles actions from the shared table, unknown ones as info, and clears the log once confirmed (the confirmation closing as it opened)", async () => {
    await open("/activity", { activityLogs: entries(30) });
    await expect.poll(() => page.getByText(/events recorded/).textContent(), loaded).toBe("30 events recorded");
    const tagged = page.locator('li[data-action="tag_added"]');
    expect(await tagged.innerText()).toMatch(/^label\n+EVENT 1\n[\s\S]*Added urgent\n+TAG ADDED\n*TASK #7$/);
    expect(await page.locator('li[data-action="something_else"]').innerText()).toMatch(/^info\n[\s\S]*SOMETHING ELSE\n*TASK$/);
    const clear = page.getByRole("button", { name: "Clear Log" });
    await clear.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("alertdialog", { name: "Clear Activity Log?" });
    await dialog.waitFor();
    // What the closing confirmation shows at the moment it is marked closed; the animation is too short to poll.
    await page.evaluate(() => {
      const seen: string[] = [];
      Object.assign(window, { closing: seen });
      new MutationObserver((records) => {
        for (const { target } of records) {
          const element = target as Element;
          if (!element.matches("[data-slot=alert-dialog-overlay], [data-slot=alert-dialog-content]") || element.getAttribute("data-state") !== "closed") continue;
          const { animationName, animationDuration } = getComputedStyle(element);
          seen.push(`${element.getAttribute("data-slot")} ${animationName} ${animationDuration}`);
        }
      }).observe(document.body, { subtree: true, attributeFilter: ["data-state"] });
    });
    await page.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    // It fades and zooms out over 100 ms, as on opening.
    expect((await page.evaluate(() => (window as unknown as { closing: string[] }).closing)).sort()).toEqual([
      "alert-dialog-content kit-zoom-out 0.1s",
      "alert-dialog-overlay kit-fade-out 0.1s",
    ]);
    expect(await page.locator("li[data-action]").count()).toBe(30);
    await clear.click();
    await page.getByRole("button", { name: "Confirm Clear" }).click();
    await page.getByText("No activity recorded yet. Start working to see events here.").waitFor();
    expect(await page.getByRole("button", { name: "Clear Log" }).count()).toBe(0);
  });

  it.each(["dark", "light"])("passes axe in the %s theme", async (theme) => {
    await open("/activity", { tasks: [task(7, { title: "Seven" })], activityLogs: entries(30) }, theme);
    await page.locator("li[data-action] a").first().waitFor(loaded);
    expect(await axeFindings(page)).toEqual([]);
    await page.getByRole("button", { name: "Clear Log" }).click();
    await page.getByRole("alertdialog").waitFor();
    expect(await axeFindings(page, { include: "[role=alertdialog]" })).toEqual([]);
  });
});
