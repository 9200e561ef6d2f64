import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { axeFindings } from "../support/axe";
import { readStore, seed } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// The page in Chromium against our real companion server, as other tools would use it.
const view = browserPage();
let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
});
afterAll(() => companion?.dispose());

const api = (method: string, path: string, body?: unknown) =>
  fetch(`${companion.base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json());

describe("the page with the companion server", () => {
  it("shows a task and a timer made through the REST API at once, and sends its own changes back", async () => {
    const { page } = view;
    await page.goto(`${view.origin}/dashboard`);
    await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
    await page.reload();
    await page.locator("h1").first().waitFor();
    // Events reach only a listening page: wait until its stream is open.
    await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);

    const task = await api("POST", "/api/tasks", { title: "Sent by a tool", priority: "high" });
    const card = page.locator(`[data-slot=task-card][data-task-id="${task.id}"]`);
    await expect.poll(() => card.count()).toBe(1);
    expect(await card.innerText()).toContain("Sent by a tool");

    await api("POST", `/api/tasks/${task.id}/start`);
    const bar = page.getByRole("region", { name: "Timers" });
    await expect.poll(() => bar.innerText().catch(() => "")).toContain("SENT BY A TOOL");
    await expect.poll(() => card.innerText()).toContain("IN PROGRESS");

    await bar.getByRole("button", { name: "Pause Sent by a tool" }).click();
    await expect.poll(async () => (await api("GET", `/api/tasks/${task.id}`)).status).toBe("paused");
    const endsOfSessions = async () =>
      ((await api("GET", "/api/sessions")) as { task_id: number; end: string | null }[]).filter((s) => s.task_id === task.id).map((s) => s.end);
    await expect.poll(endsOfSessions).toEqual([expect.any(String)]);
  });
});

describe("one id, one record, on both sides", () => {
  type Row = { id: number; title: string };
  const titlesOnServer = async () => ((await api("GET", "/api/tasks")) as Row[]).map((t) => `${t.id}:${t.title}`).sort();
  const titlesInPage = async () =>
    (await readStore<Row>(view.page, "tasks")).map((t) => `${t.id}:${t.title}`).sort();

  async function openWith(path: string) {
    const { page } = view;
    await page.goto(`${view.origin}${path}`);
    await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
    await page.reload();
    await page.locator("h1").first().waitFor();
    await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);
  }

  it("keeps a task typed in the window and a tool's task made after it, each under its own id on both sides", async () => {
    await api("POST", "/api/clear-data");
    for (const title of ["One", "Two", "Three"]) await api("POST", "/api/tasks", { title });
    await openWith("/tasks/new");
    const { page } = view;
    await expect.poll(titlesInPage).toHaveLength(3);
    await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Book flights for offsite");
    await page.getByRole("button", { name: "INITIALIZE_TASK_SEQUENCE" }).click();
    await toast(page, 'Task "Book flights for offsite" initialized').waitFor();
    await api("POST", "/api/tasks", { title: "Made by a tool" });

    await expect.poll(titlesOnServer).toHaveLength(5);
    await expect.poll(titlesInPage).toEqual(await titlesOnServer());
    expect((await titlesOnServer()).map((t) => t.split(":")[1]).sort()).toEqual(["Book flights for offsite", "Made by a tool", "One", "Three", "Two"]);
  });

  it("a task the companion has not heard of yet moves to a fresh id when a tool takes its id first; nothing is lost", async () => {
    await api("POST", "/api/clear-data");
    await api("POST", "/api/tasks", { title: "One" });
    await openWith("/tasks/new");
    const { page } = view;
    await expect.poll(titlesInPage).toHaveLength(1);
    // The window's creations do not get through until the tool has made its task.
    const blocked = `${companion.base}/api/tasks`;
    await page.route(blocked, (route) => route.abort());
    await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Typed while down");
    await page.getByRole("button", { name: "INITIALIZE_TASK_SEQUENCE" }).click();
    await toast(page, 'Task "Typed while down" initialized').waitFor();
    const typed = (await readStore<Row>(page, "tasks")).find((t) => t.title === "Typed while down")!;
    const tool = await api("POST", "/api/tasks", { title: "Tool was first" });
    expect(tool.id).toBe(typed.id);
    await page.unroute(blocked);
    await expect.poll(titlesOnServer).toHaveLength(3);
    await expect.poll(titlesInPage).toEqual(await titlesOnServer());
    expect(await titlesOnServer()).toContain(`${tool.id}:Tool was first`);
    expect((await titlesOnServer()).some((t) => t.endsWith(":Typed while down") && !t.startsWith(`${tool.id}:`))).toBe(true);
  });

  it("a running timer ended from the status menu stays ended after a reload", async () => {
    await api("POST", "/api/clear-data");
    const task = await api("POST", "/api/tasks", { title: "Timed" });
    await openWith("/dashboard");
    const { page } = view;
    const card = page.locator(`[data-slot=task-card][data-task-id="${task.id}"]`);
    await card.getByRole("button", { name: /^Actions for/ }).click();
    await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Start Timer" }).click();
    await toast(page, "Timer started").waitFor();
    await card.getByRole("button", { name: /^Actions for/ }).click();
    await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Done", exact: true }).click();
    await toast(page, "Task completed: Timed").waitFor();
    const ends = async () => ((await api("GET", "/api/sessions")) as { end: string | null }[]).map((s) => s.end);
    await expect.poll(ends).toEqual([expect.any(String)]);
    await page.reload();
    await page.locator("h1").first().waitFor();
    await expect.poll(async () => (await readStore<{ end?: Date }>(page, "sessions")).map((s) => s.end instanceof Date)).toEqual([true]);
    expect(await page.getByRole("region", { name: "Timers" }).count()).toBe(0);
  });

  it("a deletion made while the companion is stopped stays deleted once it is back and the page reloads", async () => {
    await api("POST", "/api/clear-data");
    const doomed = await api("POST", "/api/tasks", { title: "Doomed" });
    await api("POST", "/api/tasks", { title: "Kept" });
    await openWith("/dashboard");
    const { page } = view;
    const card = page.locator(`[data-slot=task-card][data-task-id="${doomed.id}"]`);
    await card.waitFor();
    await companion.stop();
    try {
      await card.getByRole("button", { name: /^Actions for/ }).click();
      await page.locator("[data-slot=popover-content]").getByRole("button", { name: "Delete Task" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
      await toast(page, "Task deleted").waitFor();
      await page.reload();
      await page.locator("h1").first().waitFor();
    } finally {
      await companion.start();
    }
    await expect.poll(titlesOnServer).toEqual([expect.stringMatching(/:Kept$/)]);
    await page.reload();
    await page.locator("h1").first().waitFor();
    await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);
    await expect.poll(titlesInPage).toEqual(await titlesOnServer());
  });
});

describe("another program on the companion's port", () => {
  type Row = { id: number; title: string };
  const titlesAt = async (base: string) => ((await (await fetch(`${base}/api/tasks`)).json()) as Row[]).map((t) => t.title).sort();

  it.each(["dark", "light"])(
    "takes nothing from it, sends nothing to it and says so (axe in the %s theme); syncs once its own companion has the port",
    async (theme) => {
      // The window's own companion, whose id the page is given as the host gives it; then another
      // data folder's companion, holding tasks of its own, takes the port.
      const own = await startCompanion(["--allow-origin", view.origin]);
      const ownId = ((await (await fetch(`${own.base}/api/status`)).json()) as { instance: string }).instance;
      await own.stop();
      const foreign = await startCompanion(["--allow-origin", view.origin], {}, own.port);
      try {
        for (const title of ["Theirs one", "Theirs two"])
          await fetch(`${foreign.base}/api/tasks`, { method: "POST", body: JSON.stringify({ title }) });
        const { page } = view;
        await page.addInitScript((id) => Object.assign(window, { __ZANDREL_COMPANION_ID__: id }), ownId);
        await page.goto(`${view.origin}/tasks/new`);
        await seed(page, { settings: [{ key: "serverPort", value: own.port }] });
        await page.evaluate((t) => localStorage.setItem("theme", t), theme);
        await page.reload();

        const notice = page.getByRole("status").filter({ hasText: `Port ${own.port} is used by another program: live sync is off` });
        await notice.waitFor();
        await page.waitForFunction(() => document.fonts.status === "loaded");
        expect(await axeFindings(page, { include: "[data-slot=companion-notice]" })).toEqual([]);

        await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Mine alone");
        await page.keyboard.press("Enter");
        await toast(page, 'Task "Mine alone" initialized').waitFor();
        // Delivery has been tried against it (the notice comes from each try) and the change waits.
        expect((await readStore(page, "outbox")).length).toBeGreaterThan(0);
        expect(await titlesAt(foreign.base)).toEqual(["Theirs one", "Theirs two"]);
        expect((await readStore<Row>(page, "tasks")).map((t) => t.title)).toEqual(["Mine alone"]);

        await foreign.stop();
        await own.start();
        await expect.poll(() => titlesAt(own.base), { timeout: 20_000 }).toEqual(["Mine alone"]);
        await notice.waitFor({ state: "detached" });
        await expect.poll(async () => (await readStore(page, "outbox")).length).toBe(0);
        expect((await readStore<Row>(page, "tasks")).map((t) => t.title)).toEqual(["Mine alone"]);
        await own.stop();
        await foreign.start();
        expect(await titlesAt(foreign.base)).toEqual(["Theirs one", "Theirs two"]);
      } finally {
        await foreign.dispose();
        await own.dispose();
      }
    },
  );
});

describe("sessions corrected and deleted by a tool", () => {
  it("change the page's sessions and its kept totals at once", async () => {
    const { page } = view;
    await page.goto(`${view.origin}/dashboard`);
    await seed(page, { settings: [{ key: "serverPort", value: companion.port }] });
    await page.reload();
    await page.locator("h1").first().waitFor();
    await expect.poll(async () => (await api("GET", "/api/status")).listeners).toBeGreaterThan(0);

    const task = await api("POST", "/api/tasks", { title: "Corrected by a tool" });
    const session = (start: string, end: string) => api("POST", "/api/sessions", { taskId: task.id, start, end }) as Promise<{ id: number }>;
    const early = await session("2026-12-15T08:00:00.000Z", "2026-12-15T09:00:00.000Z");
    const late = await session("2026-12-15T10:00:00.000Z", "2026-12-15T10:30:00.000Z");
    const minutesInPage = async () =>
      ((await readStore<{ taskId: number; closed: number }>(page, "sessionTotals")).find((row) => row.taskId === task.id)?.closed ?? 0) / 60_000;
    await expect.poll(minutesInPage).toBe(90);

    await api("PATCH", `/api/sessions/${early.id}`, { start: "2026-12-15T07:30:00.000Z" });
    await expect.poll(minutesInPage).toBe(120);
    await api("DELETE", `/api/sessions/${late.id}`);
    await expect.poll(minutesInPage).toBe(90);
    const sessions = (await readStore<{ id: number; taskId: number; start: Date }>(page, "sessions")).filter((s) => s.taskId === task.id);
    expect(sessions.map((s) => [s.id, new Date(s.start).toISOString()])).toEqual([[early.id, "2026-12-15T07:30:00.000Z"]]);
  });
});
