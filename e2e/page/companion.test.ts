import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { seed } from "../support/seed";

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
