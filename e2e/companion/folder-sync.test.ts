import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listen, startCompanion, type Companion } from "../support/companion";

// Two complete companions, each with its own data home, syncing through one folder as two
// machines do through a folder that Syncthing carries.
let folder: string;
let desk: Companion;
let laptop: Companion;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "zandrel-sync-folder-"));
  desk = await startCompanion(["--sync-folder", folder]);
  laptop = await startCompanion(["--sync-folder", folder]);
});
afterAll(async () => {
  await desk?.dispose();
  await laptop?.dispose();
  rmSync(folder, { recursive: true, force: true });
});

const call = async (companion: Companion, method: string, path: string, body?: unknown) => {
  const response = await fetch(`${companion.base}${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
};
const tasks = async (companion: Companion) => (await call(companion, "GET", "/api/tasks")).body as { id: number; title: string }[];

describe("two companions sharing a sync folder", () => {
  it("shows a task made on one in the other's event stream and REST", async () => {
    const stream = listen(`${laptop.base}/events`);
    await expect.poll(() => stream.events.map((e) => e.name)).toEqual(["connected"]);
    const made = await call(desk, "POST", "/api/tasks", { title: "Made on the desk", tags: ["home"] });
    expect(made.status).toBe(201);
    await expect.poll(() => stream.events.map((e) => e.name), { timeout: 15_000 }).toContain("task_created");
    const event = stream.events.find((e) => e.name === "task_created")!;
    expect(event.data).toEqual({ payload: expect.objectContaining({ title: "Made on the desk", tags: ["home"] }) });
    expect((await tasks(laptop)).map((t) => t.title)).toContain("Made on the desk");
    stream.close();
  });

  it("brings concurrent edits of one field to the same value on both", async () => {
    const made = await call(desk, "POST", "/api/tasks", { title: "Edited on both" });
    await expect.poll(async () => (await tasks(laptop)).some((t) => t.title === "Edited on both"), { timeout: 15_000 }).toBe(true);
    const there = (await tasks(laptop)).find((t) => t.title === "Edited on both")!;
    await Promise.all([
      call(desk, "PATCH", `/api/tasks/${made.body.id}`, { title: "The desk's title", priority: "high" }),
      call(laptop, "PATCH", `/api/tasks/${there.id}`, { title: "The laptop's title", description: "from the laptop" }),
    ]);
    const titleOn = async (companion: Companion, id: number) =>
      (await call(companion, "GET", `/api/tasks/${id}`)).body as { title: string; priority: string; description: string | null };
    await expect
      .poll(async () => {
        const [a, b] = [await titleOn(desk, made.body.id), await titleOn(laptop, there.id)];
        return a.title === b.title && a.priority === "high" && b.priority === "high" && a.description === "from the laptop" && b.description === a.description;
      }, { timeout: 15_000 })
      .toBe(true);
  });

  it("lists the devices seen, renames this one, and says in words why a folder cannot be joined", async () => {
    const state = await call(desk, "GET", "/api/sync-folder");
    expect(state.body).toMatchObject({ folder, error: null, device: { id: expect.any(String) } });
    const laptopState = await call(laptop, "PUT", "/api/sync-folder", { deviceName: "Laptop" });
    expect(laptopState.body.device.name).toBe("Laptop");
    await expect
      .poll(async () => (await call(desk, "GET", "/api/sync-folder")).body.devices, { timeout: 15_000 })
      .toEqual([{ id: laptopState.body.device.id, name: "Laptop", lastChange: expect.stringMatching(/^\d{4}-\d\d-\d\dT/) }]);

    const refused = await call(desk, "PUT", "/api/sync-folder", { folder: join(folder, "no-such-folder") });
    expect(refused).toEqual({ status: 400, body: { error: "The sync folder does not exist" } });
    expect((await call(desk, "GET", "/api/sync-folder")).body.folder).toBe(folder);
  });
});
