import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { readStore, seed } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// Repeating tasks in Chromium against the real companion: the form, the card's mark, the next
// occurrence on done, and the custom rule dialog.
const view = browserPage({ width: 1280, height: 900 });
let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
});
afterAll(() => companion?.dispose());

const api = (method: string, path: string, body?: unknown) =>
  fetch(`${companion.base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());

interface StoredTask {
  id: number;
  title: string;
  status: string;
  repeat?: string;
  dueDate?: Date;
  nextOccurrenceId?: number;
}
interface ServerTask {
  id: number;
  status: string;
  repeat: string | null;
  due_date: string | null;
  next_occurrence_id: number | null;
}

async function openWith(path: string, theme = "dark") {
  const { page } = view;
  await page.goto(`${view.origin}${path}`);
  await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  await page.locator("h1").first().waitFor();
  await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);
}

/** Opens a select from the keyboard, types the option's label to reach it, and picks it with Enter. */
async function chooseByKeyboard(name: string, label: string) {
  const { page } = view;
  await page.getByRole("combobox", { name }).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("listbox").waitFor();
  await page.keyboard.type(label);
  await page.locator("[role=option][data-highlighted]", { hasText: label }).waitFor();
  await page.keyboard.press("Enter");
  await page.getByRole("listbox").waitFor({ state: "detached" });
}

const dayNames = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

describe("repeating tasks", () => {
  it.each(["dark", "light"])("a weekly task from the form is marked, and done makes its next occurrence here and on the companion (%s theme)", async (theme) => {
    await api("POST", "/api/clear-data");
    await openWith("/tasks/new", theme);
    const { page } = view;
    await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Water the plants");
    await chooseByKeyboard("Current_State", "IN_PROGRESS");
    await chooseByKeyboard("Repeat", "Weekly");
    expect(await page.getByRole("combobox", { name: "Repeat" }).innerText()).toMatch(/^Weekly\b/);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);
    await page.getByRole("button", { name: "INITIALIZE_TASK_SEQUENCE" }).click();
    await toast(page, 'Task "Water the plants" initialized').waitFor();

    const today = new Date();
    const mark = `Repeats every week on ${dayNames[today.getDay()]}`;
    const [created] = await readStore<StoredTask>(page, "tasks");
    const card = page.locator(`[data-slot=task-card][data-task-id="${created!.id}"]`);
    await card.getByRole("img", { name: mark }).waitFor();
    expect(await card.getByRole("img", { name: mark }).getAttribute("title")).toBe(mark);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);

    await card.getByRole("button", { name: /^Actions for/ }).click();
    await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Done", exact: true }).click();
    await expect.poll(async () => (await readStore<StoredTask>(page, "tasks")).length).toBe(2);
    const [first, next] = await readStore<StoredTask>(page, "tasks");
    expect(first).toMatchObject({ status: "done", nextOccurrenceId: next!.id });
    expect(next).toMatchObject({ title: "Water the plants", status: "not_started", repeat: first!.repeat });
    // No due date: a week after the day it was done, at the day's start.
    const inAWeek = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 7);
    expect(next!.dueDate).toEqual(inAWeek);
    await page.locator(`[data-slot=task-card][data-task-id="${next!.id}"]`).getByRole("img", { name: mark }).waitFor();

    await expect
      .poll(async () => ((await api("GET", "/api/tasks")) as ServerTask[]).map((t) => [t.id, t.status, t.next_occurrence_id]))
      .toEqual([
        [first!.id, "done", next!.id],
        [next!.id, "not_started", null],
      ]);
    const onServer = (await api("GET", `/api/tasks/${next!.id}`)) as ServerTask;
    expect(onServer).toMatchObject({ repeat: `FREQ=WEEKLY;BYDAY=${["SU", "MO", "TU", "WE", "TH", "FR", "SA"][today.getDay()]}`, due_date: inAWeek.toISOString() });
  }, 180_000);

  it.each(["dark", "light"])("the custom dialog makes every 2 weeks on Monday and Thursday until a date (%s theme)", async (theme) => {
    await api("POST", "/api/clear-data");
    // Due on a Wednesday: the dialog starts on that day.
    const made = (await api("POST", "/api/tasks", { title: "Review the garden", dueDate: new Date(2027, 0, 6, 9).toISOString() })) as ServerTask;
    await openWith(`/tasks/${made.id}`, theme);
    const { page } = view;
    await page.getByRole("combobox", { name: "Repeat" }).waitFor();
    await chooseByKeyboard("Repeat", "Custom");
    const dialog = page.getByRole("dialog", { name: "Custom repeat" });
    await dialog.waitFor();
    await typeInto(dialog.getByLabel("Every"), "2");
    await dialog.getByRole("checkbox", { name: "Wednesday" }).uncheck();
    await dialog.getByRole("checkbox", { name: "Monday" }).check();
    await dialog.getByRole("checkbox", { name: "Thursday" }).check();
    await dialog.getByRole("radio", { name: /^on/ }).check();
    // Tab from the radio reaches the date's first part, the month.
    await page.keyboard.press("Tab");
    const lastDay = dialog.getByLabel("Last day");
    await expect.poll(() => lastDay.evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.type("03312027");
    await expect.poll(() => lastDay.inputValue()).toBe("2027-03-31");
    expect(await axeFindings(page, { include: "[role=dialog]" })).toEqual([]);
    await dialog.getByRole("button", { name: "Save repeat" }).click();
    await dialog.waitFor({ state: "detached" });

    const rule = "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270331T235959";
    await expect.poll(async () => ((await api("GET", `/api/tasks/${made.id}`)) as ServerTask).repeat).toBe(rule);
    await page.locator("[data-slot=repeat-field]").getByText("Repeats every 2 weeks on Monday, Thursday until March 31, 2027").waitFor();
    expect(await page.getByRole("combobox", { name: "Repeat" }).innerText()).toMatch(/^Custom\b/);
    expect((await readStore<StoredTask>(page, "tasks"))[0]?.repeat).toBe(rule);
    expect(await axeFindings(page, { include: "body" })).toEqual([]);

    // Back to a preset, from the keyboard: the rule is gone on both sides.
    await chooseByKeyboard("Repeat", "Does not repeat");
    await expect.poll(async () => ((await api("GET", `/api/tasks/${made.id}`)) as ServerTask).repeat).toBeNull();
  }, 180_000);
});
