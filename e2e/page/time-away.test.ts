import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { readStore, seed, task } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// Time away in Chromium against the real companion server. The desktop program's presence events
// come through a stand-in for its bridge, which also records what the page tells the program.
const view = browserPage();
let companion: Companion;
let page: Page;

beforeEach(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
  page = view.page;
  const { instance } = (await (await fetch(`${companion.base}/api/status`)).json()) as { instance: string };
  await page.addInitScript((instance: string) => {
    const channels = new Map<number, { onmessage(message: unknown): void }>();
    let next = 1;
    let watcher: number | undefined;
    const told: unknown[] = [];
    Object.assign(window, {
      hostSays: (message: unknown) => channels.get(watcher!)!.onmessage(message),
      watching: () => watcher !== undefined,
      told: () => told,
      __ZANDREL_BRIDGE__: {
        async invoke(command: string, args: { onEvent?: { id: number } } & Record<string, unknown>) {
          if (command === "plugin:companion|instance") return instance;
          if (command === "plugin:presence|watch") return void (watcher = args.onEvent!.id);
          if (command === "plugin:presence|configure" || command === "plugin:presence|noted") return void told.push({ command, ...args, onEvent: undefined });
          if (command === "plugin:backup|list") return [];
          if (command === "plugin:backup|watch" || command === "plugin:notification|is_permission_granted") return null;
          throw new Error(`${command} not allowed`);
        },
        Channel: class {
          id = next++;
          constructor(public onmessage: (message: unknown) => void) {
            channels.set(this.id, this);
          }
        },
      },
    });
  }, instance);
});
afterEach(() => companion?.dispose());

interface ServerSession {
  id: number;
  task_id: number;
  start: string;
  end: string | null;
}
const api = (method: string, path: string, body?: unknown) =>
  fetch(`${companion.base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());
const serverSessions = async () => ((await api("GET", "/api/sessions")) as ServerSession[]).sort((a, b) => a.id - b.id);
const hostSays = (message: object) => page.evaluate((m) => (window as unknown as { hostSays(m: object): void }).hostSays(m), message);
const told = () => page.evaluate(() => (window as unknown as { told(): { command: string; idleMinutes?: number; timersRunning?: boolean }[] }).told());

const hour = 3_600_000;
const minute = 60_000;

/** A running timer on "Write report" since an hour ago and a paused task, known to the companion too; answers an idle start 20 minutes ago. */
async function openWithRunningTimer(theme = "dark", settings: Record<string, unknown>[] = []) {
  const started = Date.now() - hour;
  await page.goto(`${view.origin}/dashboard`);
  await seed(page, {
    tasks: [task(1, { title: "Write report", status: "in_progress" }), task(2, { title: "Plan the offsite", status: "paused" })],
    sessions: [{ id: 1, taskId: 1, start: started }],
    settings: [{ key: "serverPort", value: companion.port }, ...settings],
  });
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  await page.locator("[data-slot=content]").waitFor();
  // The first sync offers the seeded records to the companion; slow on a loaded machine.
  await expect.poll(async () => (await serverSessions()).map((s) => [s.id, s.end === null]), { timeout: 30_000 }).toEqual([[1, true]]);
  await page.waitForFunction(() => (window as unknown as { watching(): boolean }).watching());
  await expect.poll(async () => (await told()).some((t) => t.command === "plugin:presence|configure" && t.timersRunning)).toBe(true);
  return Date.now() - 20 * minute;
}

const dialog = () => page.getByRole("alertdialog", { name: "You were away" });
const clock = (time: number) => page.evaluate((t) => new Date(t).toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit", hour12: false }), time);

// Each test loads the page three or four times and runs axe: slow on a loaded two-core machine.
const slow = 180_000;

describe("you were away", () => {
  it.each([
    ["Keep the time", "dark"],
    ["Discard the time away", "light"],
    ["Stop the timers", "dark"],
  ] as const)("asks after 20 minutes of idle time; %s, chosen by keyboard, reaches the companion (%s theme)", async (answer, theme) => {
    const since = await openWithRunningTimer(theme);
    await hostSays({ event: "idle", since: new Date(since).toISOString() });
    // Nothing is asked, nor changed, before the user is back.
    await hostSays({ event: "active" });
    await dialog().waitFor();
    expect(await dialog().getByRole("listitem").allTextContents()).toEqual(["Write report"]);
    const description = await dialog().locator("p").first().textContent();
    // A span over midnight names the days too ("Dec 16, 23:50 to Dec 17, 00:10").
    expect(description).toMatch(new RegExp(`^From (\\w+ \\d+, )?${await clock(since)} to (\\w+ \\d+, )?\\d\\d:\\d\\d, 20 min$`));
    expect(await axeFindings(page, { include: "[role=alertdialog]" })).toEqual([]);
    expect((await serverSessions()).find((s) => s.id === 1)?.end).toBeNull();

    // The question stands until it is answered, across a reload.
    await page.reload();
    await dialog().waitFor();

    const focused = () => page.evaluate(() => document.activeElement?.textContent);
    await expect.poll(focused).toBe("Keep the time");
    while ((await focused()) !== answer) await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await dialog().waitFor({ state: "detached" });

    const sessions = () => serverSessions().then((all) => all.filter((s) => s.task_id === 1));
    if (answer === "Keep the time") {
      expect(await readStore(page, "activityLogs")).toEqual([]);
      expect((await sessions()).map((s) => s.end)).toEqual([null]);
    } else {
      await expect.poll(async () => (await sessions())[0]?.end).toBe(new Date(since).toISOString());
      const restarted = answer === "Discard the time away";
      await expect.poll(async () => (await sessions()).length).toBe(restarted ? 2 : 1);
      if (restarted) expect(Date.parse((await sessions())[1]!.start)).toBeGreaterThan(since);
      await expect.poll(async () => (await api("GET", "/api/tasks/1")).status).toBe(restarted ? "in_progress" : "paused");
      expect((await readStore<{ action: string }>(page, "activityLogs")).map((a) => a.action)).toEqual([restarted ? "away_time_discarded" : "away_timers_stopped"]);
    }
    // Answered: a reload asks nothing.
    await page.reload();
    await page.locator("[data-slot=content]").waitFor();
    await page.getByRole("region", { name: "Timers" }).getByText("WRITE REPORT").waitFor();
    expect(await dialog().count()).toBe(0);
  }, slow);

  it("asks nothing for a short idle time, and a sleep set to stop the timers stops them at its start at once", async () => {
    const since = await openWithRunningTimer("dark", [{ key: "onSleep", value: "stop timers" }]);
    await hostSays({ event: "idle", since: new Date(Date.now() - 5 * minute).toISOString() });
    await hostSays({ event: "active" });
    await hostSays({ event: "sleep", at: new Date(since).toISOString() });
    await expect.poll(async () => (await told()).some((t) => t.command === "plugin:presence|noted")).toBe(true);
    await expect.poll(async () => (await serverSessions()).find((s) => s.id === 1)?.end).toBe(new Date(since).toISOString());
    await expect.poll(async () => (await api("GET", "/api/tasks/1")).status).toBe("paused");
    await hostSays({ event: "wake" });
    expect(await dialog().count()).toBe(0);
  }, slow);
});

describe("the time away settings", () => {
  it.each(["dark", "light"])("say when idle detection is unavailable, and commit both values by keyboard (%s theme)", async (theme) => {
    await openWithRunningTimer(theme);
    await page.goto(`${view.origin}/settings`);
    const threshold = page.getByLabel("Idle_Threshold", { exact: true });
    await expect.poll(() => threshold.inputValue()).toBe("10");
    await hostSays({ event: "availability", source: "none" });
    await page.getByText("Idle detection is not available on this desktop.", { exact: false }).waitFor();
    expect(await axeFindings(page)).toEqual([]);

    await typeInto(threshold, "25");
    const onSleep = page.getByRole("combobox", { name: "On_Sleep" });
    await onSleep.focus();
    await page.keyboard.press("Enter");
    // The list takes the focus once it is placed; the keys go to the option that has it.
    const focusedOption = () => page.evaluate(() => (document.activeElement?.getAttribute("role") === "option" ? document.activeElement.textContent : null));
    await expect.poll(focusedOption).toContain("ask");
    await page.keyboard.press("ArrowDown");
    await expect.poll(focusedOption).toContain("stop timers");
    await page.keyboard.press("ArrowDown");
    await expect.poll(focusedOption).toContain("keep running");
    await page.keyboard.press("Enter");
    await expect.poll(() => onSleep.locator("[data-slot=select-value]").textContent()).toBe("keep running");
    await page.getByRole("button", { name: "COMMIT TO CORE" }).focus();
    await page.keyboard.press("Enter");
    await toast(page, "Configuration committed to core").waitFor();
    const stored = async () => Object.fromEntries((await readStore<{ key: string; value: unknown }>(page, "settings")).map((s) => [s.key, s.value]));
    await expect.poll(stored).toMatchObject({ idleThreshold: 25, onSleep: "keep running" });
    // The host places its idle watch at the new threshold.
    await expect.poll(async () => (await told()).at(-1)).toMatchObject({ command: "plugin:presence|configure", idleMinutes: 25, timersRunning: true });

    await hostSays({ event: "availability", source: "mutter" });
    await expect.poll(() => page.getByText("Idle detection is not available on this desktop.", { exact: false }).count()).toBe(0);
  }, slow);
});
