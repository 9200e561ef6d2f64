import type { Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { readStore, seed } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// Correcting recorded time in Chromium against the real companion server: whatever the window
// shows afterwards, the companion holds too.
const view = browserPage({ width: 1280, height: 900 });
let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
});
afterAll(() => companion?.dispose());

const api = (method: string, path: string, body?: unknown) =>
  fetch(`${companion.base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());
// Screens are loaded when first opened; a loaded machine takes its time.
const loaded = { timeout: 20_000 };
// Walks through dialogs key by key, and axe over them in turn, on a loaded two-core machine.
const longTest = 240_000;

// Two days ago, so that nothing lies in the future, in the local time both sides read.
const day = new Date();
day.setDate(day.getDate() - 2);
const pad = (n: number) => String(n).padStart(2, "0");
const dayText = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
const at = (hours: number, minutes = 0, seconds = 0) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), hours, minutes, seconds);

type Times = [start: Date, end?: Date];
type ServerSession = { id: number; task_id: number; start: string; end: string | null };

/** A fresh companion holding one task with these sessions, and the window open on `path` (the task by default). */
async function openWith(sessions: Times[], { theme = "dark", path }: { theme?: string; path?: string } = {}) {
  await api("POST", "/api/clear-data");
  const task = (await api("POST", "/api/tasks", { title: "Write report", status: "paused" })) as { id: number };
  for (const [start, end] of sessions) await api("POST", "/api/sessions", { taskId: task.id, start: start.toISOString(), ...(end ? { end: end.toISOString() } : {}) });
  const { page } = view;
  await page.goto(`${view.origin}/dashboard`);
  await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.goto(`${view.origin}${path ?? `/tasks/${task.id}`}`);
  await page.locator("h1").first().waitFor(loaded);
  await expect.poll(async () => (await readStore(page, "sessions")).length, loaded).toBe(sessions.length);
  await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);
  return task.id;
}

const iso = (text: string) => new Date(text).toISOString();
/** The sessions as "id task start–end" in ISO times, on the server and in the window. */
const serverSessions = async () =>
  ((await api("GET", "/api/sessions")) as ServerSession[])
    .map((s) => `${s.id} ${s.task_id} ${iso(s.start)}–${s.end === null ? "open" : iso(s.end)}`)
    .sort();
const pageSessions = async () =>
  (await readStore<{ id: number; taskId: number; start: Date; end?: Date }>(view.page, "sessions"))
    .map((s) => `${s.id} ${s.taskId} ${s.start.toISOString()}–${s.end?.toISOString() ?? "open"}`)
    .sort();
const span = (start: Date, end: Date) => `${start.toISOString()}–${end.toISOString()}`;
const spansOn = async (read: () => Promise<string[]>) => (await read()).map((line) => line.split(" ")[2]);

const timeline = () => view.page.getByRole("region", { name: "Session Timeline" });
const dialog = (title: string) => view.page.getByRole("dialog", { name: title });
const field = (within: Locator, label: string) => within.getByRole("textbox", { name: label, exact: true });
const problemUnder = (input: Locator) => input.evaluate((el) => document.getElementById(el.getAttribute("aria-describedby") ?? "")?.textContent ?? null);

/** The focused control's name: its aria-label, its label, or its text without icons. */
const focusedName = () =>
  view.page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return "";
    const label = el.id ? document.querySelector(`label[for="${CSS.escape(el.id)}"]`)?.textContent : undefined;
    const text = el.cloneNode(true) as HTMLElement;
    text.querySelectorAll("[aria-hidden=true]").forEach((icon) => icon.remove());
    return el.getAttribute("aria-label") ?? label ?? text.textContent?.trim() ?? "";
  });

/** Tab (or Shift+Tab, `back`) until the focus is on the control named `name`: the path a keyboard user takes. */
async function tabTo(name: string, back = false) {
  for (let i = 0; i < 150; i++) {
    if ((await focusedName()) === name) return;
    await view.page.keyboard.press(back ? "Shift+Tab" : "Tab");
  }
  throw new Error(`no control named ${name} on the Tab path`);
}

/** A dialog has closed (after its animation) and given the focus back to the control that opened it. */
async function closedBackTo(title: string, opener: string) {
  await expect.poll(() => dialog(title).count(), loaded).toBe(0);
  await expect.poll(focusedName).toBe(opener);
}

/** Selects a focused field's text and types over it key by key. */
async function typeHere(text: string) {
  await view.page.keyboard.press("ControlOrMeta+a");
  await view.page.keyboard.press("Delete");
  await view.page.keyboard.type(text);
}

describe("correcting a task's sessions", { timeout: longTest }, () => {
  it("adds, edits and splits by keyboard alone, and the companion holds the same sessions", async () => {
    const { page } = view;
    await openWith([[at(9), at(10, 0, 42)]]);
    await timeline().getByRole("button", { name: "Edit session" }).waitFor(loaded);

    // Add time: 13:00 for 1h30m.
    await page.locator("body").focus();
    await tabTo("Add time");
    await page.keyboard.press("Enter");
    await dialog("Add time").waitFor();
    await tabTo("Date");
    await typeHere(dayText(day));
    await tabTo("Start");
    await typeHere("13:00");
    await tabTo("Duration");
    await typeHere("1h30m");
    await page.keyboard.press("Enter");
    await toast(page, "Time added").waitFor();
    await closedBackTo("Add time", "Add time");

    // Edit the first session's start; its end is left as it was and keeps its seconds. The newest
    // session is listed first, so the first one's buttons are the last before "Add time".
    await tabTo("Edit session", true);
    await page.keyboard.press("Enter");
    const edit = dialog("Edit session");
    await edit.waitFor();
    expect(await field(edit, "Start").inputValue()).toBe("09:00");
    expect(await field(edit, "End").inputValue()).toBe("10:00");
    await tabTo("Start");
    await typeHere("08:45");
    await tabTo("Save");
    await page.keyboard.press("Enter");
    await toast(page, "Session saved").waitFor();
    await closedBackTo("Edit session", "Edit session");
    // Escape leaves a dialog without writing.
    await page.keyboard.press("Enter");
    await edit.waitFor();
    await tabTo("Start");
    await typeHere("07:00");
    await page.keyboard.press("Escape");
    await closedBackTo("Edit session", "Edit session");

    // Split it at 09:30.
    await page.keyboard.press("Enter");
    await edit.waitFor();
    await tabTo("Split at");
    await typeHere("09:30");
    await page.keyboard.press("Enter");
    await toast(page, "Session split").waitFor();

    const expected = [span(at(8, 45), at(9, 30)), span(at(9, 30), at(10, 0, 42)), span(at(13), at(14, 30))];
    await expect.poll(() => spansOn(serverSessions)).toEqual(expect.arrayContaining(expected));
    expect((await spansOn(serverSessions)).sort()).toEqual(expected.sort());
    await expect.poll(pageSessions).toEqual(await serverSessions());
    const actions = (await readStore<{ action: string }>(page, "activityLogs")).map((e) => e.action).filter((a) => a.startsWith("session_"));
    expect(actions.sort()).toEqual(["session_added", "session_edited", "session_split"]);
  });

  it("deletes a session at once, and Undo brings the same record back on both sides", async () => {
    const { page } = view;
    await openWith([
      [at(9), at(10)],
      [at(11), at(12)],
    ]);
    const before = await serverSessions();
    const rows = timeline().getByRole("button", { name: "Delete session" });
    await expect.poll(() => rows.count(), loaded).toBe(2);
    // The newest is listed first.
    await rows.first().click();
    await toast(page, "Session deleted").waitFor();
    await expect.poll(() => spansOn(serverSessions)).toEqual([span(at(9), at(10))]);
    await expect.poll(() => spansOn(pageSessions)).toEqual([span(at(9), at(10))]);
    await toast(page, "Session deleted").getByRole("button", { name: "Undo" }).click();
    await expect.poll(serverSessions).toEqual(before);
    await expect.poll(pageSessions).toEqual(before);
  });

  it("refuses an overlap and an end in the future under the End field, with Save disabled and nothing written", async () => {
    const { page } = view;
    await openWith([
      [at(9), at(10)],
      [at(11), at(12)],
    ]);
    const before = await serverSessions();
    await expect.poll(() => timeline().getByRole("button", { name: "Edit session" }).count(), loaded).toBe(2);
    await timeline().getByRole("button", { name: "Edit session" }).last().click();
    const edit = dialog("Edit session");
    const save = edit.getByRole("button", { name: "Save" });
    const end = field(edit, "End");

    await typeInto(end, "11:30");
    await expect.poll(() => problemUnder(end)).toBe("Overlaps the session from 11:00 to 12:00");
    expect(await save.isDisabled()).toBe(true);

    const tomorrow = new Date();
    tomorrow.setDate(tomorrow.getDate() + 1);
    await typeInto(field(edit, "Date"), dayText(tomorrow));
    await typeInto(end, "10:00");
    await expect.poll(() => problemUnder(end)).toBe("The end cannot be in the future");
    expect(await save.isDisabled()).toBe(true);

    await typeInto(field(edit, "Start"), "9");
    await expect.poll(() => problemUnder(field(edit, "Start"))).toBe("Enter a time as HH:MM");
    expect(await save.isDisabled()).toBe(true);

    await edit.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => edit.count()).toBe(0);
    expect(await serverSessions()).toEqual(before);
    expect(await pageSessions()).toEqual(before);
    expect(await readStore(page, "outbox")).toEqual([]);
  });

  it("offers only Edit session for a running session, and moves its start alone", async () => {
    const started = new Date(Date.now() - 30 * 60_000);
    started.setSeconds(0, 0);
    await openWith([[started]]);
    const row = timeline().locator("li");
    await row.getByRole("button", { name: "Edit session" }).click(loaded);
    expect(await row.getByRole("button", { name: "Delete session" }).count()).toBe(0);
    const edit = dialog("Edit session");
    expect(await field(edit, "End").count()).toBe(0);
    expect(await field(edit, "Split at").count()).toBe(0);
    const earlier = new Date(started.getTime() - 15 * 60_000);
    await typeInto(field(edit, "Date"), dayText(earlier));
    await typeInto(field(edit, "Start"), `${pad(earlier.getHours())}:${pad(earlier.getMinutes())}`);
    await edit.getByRole("button", { name: "Save" }).click();
    await toast(view.page, "Session saved").waitFor();
    await expect.poll(() => spansOn(serverSessions), loaded).toEqual([`${earlier.toISOString()}–open`]);
  });

  it.each(["dark", "light"])("passes axe in the %s theme with sessions listed and with each dialog open", async (theme) => {
    const { page } = view;
    await openWith([[at(9), at(10)], [new Date(Date.now() - 60_000)]], { theme });
    await expect.poll(() => timeline().getByRole("button", { name: "Edit session" }).count(), loaded).toBe(2);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);
    for (const size of await timeline().getByRole("button").evaluateAll((els) => els.map((e) => e.getBoundingClientRect()))) {
      expect(Math.min(size.width, size.height)).toBeGreaterThanOrEqual(24);
    }
    await timeline().getByRole("button", { name: "Edit session" }).last().click();
    await typeInto(field(dialog("Edit session"), "End"), "09:00");
    await expect.poll(() => problemUnder(field(dialog("Edit session"), "End"))).toBe("The end must be after the start");
    expect(await axeFindings(page, { include: "[role=dialog]" })).toEqual([]);
    await page.keyboard.press("Escape");
    await timeline().getByRole("button", { name: "Add time" }).click();
    await dialog("Add time").waitFor();
    expect(await axeFindings(page, { include: "[role=dialog]" })).toEqual([]);
  });
});

describe("undoing a task deletion", { timeout: longTest }, () => {
  /** The task and its sessions on the companion, as the window stored them before. */
  async function companionHoldsAgain(taskId: number, sessionsBefore: string[]) {
    await expect.poll(async () => (await api("GET", `/api/tasks/${taskId}`)).title).toBe("Write report");
    await expect.poll(serverSessions).toEqual(sessionsBefore);
    await expect.poll(pageSessions).toEqual(sessionsBefore);
  }

  it("puts back the task and its sessions after a deletion from its card, and its dependent still names it", async () => {
    const { page } = view;
    const taskId = await openWith([[at(9), at(10)], [at(11), at(12)]], { path: "/dashboard" });
    const dependent = (await api("POST", "/api/tasks", { title: "Publish", dependencies: [taskId] })) as { id: number };
    const before = await serverSessions();
    const card = page.locator(`[data-slot=task-card][data-task-id="${taskId}"]`);
    await card.getByRole("button", { name: /^Actions for/ }).click(loaded);
    await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Delete Task" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await toast(page, "Task deleted").waitFor();
    await expect.poll(serverSessions).toEqual([]);
    await expect.poll(async () => (await api("GET", "/api/tasks")).length).toBe(1);

    await toast(page, "Task deleted").getByRole("button", { name: "Undo" }).click();
    await companionHoldsAgain(taskId, before);
    expect((await api("GET", `/api/tasks/${dependent.id}`)).dependencies).toEqual([taskId]);
    await card.waitFor();
  });

  it("puts back a task deleted in the terminal, from the toast in the window", async () => {
    const { page } = view;
    const taskId = await openWith([[at(9), at(10)]], { path: "/dashboard" });
    const before = await serverSessions();
    await page.keyboard.press("Control+k");
    const terminal = page.getByRole("dialog", { name: "Zandrel Terminal" });
    await terminal.waitFor(loaded);
    const screen = () => page.locator(".xterm-rows").innerText();
    await expect.poll(async () => (await screen()).includes("ZANDREL_OS@"), loaded).toBe(true);
    await page.keyboard.type(`delete task ${taskId}`);
    await expect.poll(async () => (await screen()).includes(`delete task ${taskId}`)).toBe(true);
    await page.keyboard.press("Enter");
    await toast(page, "Deleted: Write report").waitFor();
    await expect.poll(serverSessions).toEqual([]);
    await page.keyboard.press("Escape");
    await expect.poll(() => terminal.count()).toBe(0);

    await toast(page, "Deleted: Write report").getByRole("button", { name: "Undo" }).click();
    await companionHoldsAgain(taskId, before);
  });
});
