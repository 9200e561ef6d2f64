import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { repositoryRoot } from "../support/paths";
import { readStore, seed } from "../support/seed";

// "IMPORT_FROM" in Chromium against the real companion: a file picked in the dialog's file input,
// its preview, the import, and the same file again.
const view = browserPage({ width: 1280, height: 900 });
// A companion of its own for each test: its records would come back into the next test's page.
let companion: Companion;
beforeEach(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
});
afterEach(() => companion?.dispose());

const fixture = (name: string) => readFileSync(`${repositoryRoot}page/src/import/fixtures/${name}`);
const api = (path: string) => fetch(`${companion.base}${path}`).then((r) => r.json());
const dialog = () => view.page.getByRole("dialog", { name: "Import from another tool" });
const summary = () => dialog().locator("[data-slot=import-summary]");

async function open(theme = "dark") {
  const { page } = view;
  await page.goto(`${view.origin}/settings`);
  await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  await page.getByRole("button", { name: "IMPORT_FROM" }).waitFor({ timeout: 20_000 });
}

/** By keyboard: IMPORT_FROM, then the file picked in the dialog's input. */
async function pick(name: string, contents: Buffer) {
  const { page } = view;
  await page.getByRole("button", { name: "IMPORT_FROM" }).focus();
  await page.keyboard.press("Enter");
  await dialog().getByLabel("Choose a file to import").setInputFiles({ name, mimeType: "application/octet-stream", buffer: contents });
}

/** The import's activity entries: the title and the counts. */
const imports = async () =>
  (await readStore<{ action: string; title: string; detail: string }>(view.page, "activityLogs")).filter((e) => e.action === "data_imported_from").map((e) => `${e.title}: ${e.detail}`);

async function importByKeyboard() {
  await dialog().getByRole("button", { name: "Import", exact: true }).focus();
  await view.page.keyboard.press("Enter");
  await dialog().waitFor({ state: "hidden" });
}

// Axe over the open dialog, twice, takes long on a loaded machine.
const withAxe = { timeout: 240_000 };

describe("importing from other tools", () => {
  it("previews a todo.txt file, imports it to the companion, and finds nothing new the second time", withAxe, async () => {
    await open();
    await pick("todo.txt", fixture("todo.txt"));
    await expect.poll(() => summary().innerText()).toBe("Will add: 6 tasks, 2 projects, 0 sessions, 0 dependencies");
    expect(await dialog().getByRole("table", { name: "Priorities" }).innerText()).toMatch(/\(A\)\s+high\s+1/);
    // The preview in both palettes: the theme is the root's class.
    for (const theme of ["dark", "light"]) {
      await view.page.evaluate((t) => document.documentElement.classList.toggle("dark", t === "dark"), theme);
      expect(await axeFindings(view.page, { include: "[role=dialog]" })).toEqual([]);
    }
    await importByKeyboard();
    await expect.poll(() => imports()).toEqual(["Imported todo.txt (todo.txt): 6 tasks, 2 projects, 0 sessions, 0 dependencies"]);

    const titles = async () => ((await api("/api/tasks")) as { title: string }[]).map((t) => t.title).sort();
    await expect.poll(titles).toEqual(["Buy stamps", "Buy stamps", "Call the plumber about the leak", "Renew the passport", "Return the library books", "Sort the photo library"]);
    await expect.poll(async () => ((await api("/api/projects")) as { name: string }[]).map((p) => p.name).sort()).toEqual(["Admin", "House"]);

    await pick("todo.txt", fixture("todo.txt"));
    await expect.poll(async () => (await summary().innerText()).replace(/\s+/g, " ")).toBe("Will add: 0 tasks, 0 projects, 0 sessions, 0 dependencies 6 already imported: left as they are.");
    await view.page.keyboard.press("Escape");
    expect(await readStore(view.page, "tasks")).toHaveLength(6);
  });

  it("maps a CSV file's columns by keyboard and imports its rows as sessions", withAxe, async () => {
    await open("light");
    await pick("timesheet.csv", fixture("timesheet.csv"));
    await expect.poll(() => summary().innerText()).toBe("Will add: 4 tasks, 2 projects, 4 sessions, 0 dependencies");
    expect(await dialog().getByRole("region", { name: "Skipped" }).innerText()).toContain("row on line 7: has no length");

    // The description no longer names the task: the project does.
    const description = dialog().getByRole("combobox", { name: "Description" });
    await description.focus();
    await view.page.keyboard.press("Home");
    await expect.poll(() => description.inputValue()).toBe("ignore");
    await expect.poll(() => summary().innerText()).toBe("Will add: 2 tasks, 2 projects, 4 sessions, 0 dependencies");
    expect(await axeFindings(view.page, { include: "[role=dialog]" })).toEqual([]);
    await importByKeyboard();
    await expect.poll(() => imports()).toEqual(["Imported timesheet.csv (time-tracker CSV): 2 tasks, 2 projects, 4 sessions, 0 dependencies"]);
    await expect.poll(async () => ((await api("/api/sessions")) as unknown[]).length).toBe(4);
    expect((await readStore<{ title: string }>(view.page, "tasks")).map((t) => t.title).sort()).toEqual(["Grants", "Ops"]);
  });

  it("refuses a broken file with its line and reason, and writes nothing", async () => {
    await open();
    await pick("tasks.json", Buffer.from('[\n{"uuid":"u1","description":"A","status":"pending"},\n{"uuid":"u2","status":"pending"}\n]'));
    await expect.poll(() => dialog().getByRole("alert").innerText()).toBe("tasks.json: line 3: task u2 has no description");
    expect(await dialog().getByRole("button", { name: "Import", exact: true }).isDisabled()).toBe(true);
    await view.page.keyboard.press("Escape");
    expect(await readStore(view.page, "tasks")).toEqual([]);
  });
});
