import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import type { CompanionDouble } from "../../page/src/test/companion-double";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { readStore, task } from "../support/seed";
import { toast, typeInto } from "../support/typing";

// The project screens and the dependency graph in Chromium, writing to the recording companion.
const browser = browserPage({ width: 1280, height: 900 });
const recording = recordingCompanion(browser);
let companion: CompanionDouble;
let page: Page;

beforeEach(() => {
  page = browser.page;
  companion = recording.double;
});

const { open } = recording;

const writes = () => companion.requests.filter((r) => r.path.startsWith("/api/")).map(({ method, path, body }) => ({ method, path, body }));
const project = (id: number, fields: Record<string, unknown> = {}) => ({ id, name: `Project ${id}`, color: "#00fbfb", type: "active_project", createdAt: Date.now(), ...fields });
// Screens are loaded when first opened; a loaded machine takes its time.
const loaded = { timeout: 20_000 };

describe("projects list", () => {
  it("shows the empty state once loaded, and no tabs", async () => {
    await open("/projects");
    await page.getByText("No Projects Yet").waitFor(loaded);
    expect(await page.getByRole("tab").count()).toBe(0);
    await page.locator("[data-slot=empty-state]").getByRole("link", { name: "New Project" }).click();
    await page.waitForURL(`${browser.origin}/projects/new`);
  });

  it("splits the projects into two tabs with padded counts; a project of another type suppresses the empty state", async () => {
    await open("/projects", { projects: [project(1, { type: "project_idea", description: "Someday" }), project(2, { type: "project_idea" }), project(3, { type: "other" })] });
    const tabs = () => page.getByRole("tab").allInnerTexts();
    await expect.poll(tabs, loaded).toEqual(["ACTIVE PROJECTS\n00", "PROJECT IDEAS\n02"]);
    await page.getByText("No active projects").waitFor();
    // Keyboard: the arrow key moves to the ideas tab.
    await page.getByRole("tab", { name: /Active Projects/ }).focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.locator("[data-slot=project-card]").allInnerTexts()).toEqual([expect.stringMatching(/^PROJECT 1\n+Someday\n+[A-Z]{3} \d+, \d{4}\s+0 TASKS$/), expect.stringMatching(/^PROJECT 2\n+[A-Z]{3} \d+, \d{4}\s+0 TASKS$/)]);
    await page.locator("[data-slot=project-card]").first().click();
    await page.waitForURL(`${browser.origin}/projects/1`);
  });

  it("shows each project's task count, sorts by name, tasks or time, and filters by typed text", async () => {
    const start = Date.now() - 3_600_000;
    await open("/projects", {
      projects: [project(1, { name: "Cobalt" }), project(2, { name: "atlas", description: "radio relay" }), project(3, { name: "Borealis" })],
      tasks: [task(1, { projectId: 1 }), task(2, { projectId: 1 }), task(3, { projectId: 3 }), task(4, { projectId: 2 })],
      sessions: [{ id: 1, taskId: 3, start, end: start + 40 * 60_000 }, { id: 2, taskId: 4, start, end: start + 60_000 }],
    });
    const cards = () => page.locator("[data-slot=project-card] h2").allInnerTexts();
    // As created, until another order is chosen.
    await expect.poll(cards, loaded).toEqual(["COBALT", "ATLAS", "BOREALIS"]);
    expect(await page.locator("[data-slot=project-task-count]").allInnerTexts()).toEqual(["2 TASKS", "1 TASK", "1 TASK"]);

    const sort = page.getByRole("combobox", { name: "Sort by" });
    const choose = async (name: string) => {
      await sort.focus();
      await page.keyboard.press("Enter");
      await page.getByRole("option", { name }).press("Enter");
    };
    await choose("Name");
    await expect.poll(cards).toEqual(["ATLAS", "BOREALIS", "COBALT"]);
    await choose("Tasks");
    await expect.poll(cards).toEqual(["COBALT", "ATLAS", "BOREALIS"]);
    await choose("Time");
    await expect.poll(cards).toEqual(["BOREALIS", "ATLAS", "COBALT"]);

    const filter = page.getByRole("searchbox", { name: "Filter projects" });
    await typeInto(filter, "RELAY");
    await expect.poll(cards).toEqual(["ATLAS"]);
    await typeInto(filter, "zzz");
    await page.getByText("No projects match").waitFor();
    // The tab counts follow the filter.
    expect(await page.getByRole("tab").allInnerTexts()).toEqual(["ACTIVE PROJECTS\n00", "PROJECT IDEAS\n00"]);
  });

  it("draws a long list as the view comes near, in order, and Tab walks the cards into the part drawn late", async () => {
    await open("/projects", { projects: Array.from({ length: 150 }, (_, i) => project(i + 1)) });
    const cards = page.locator("[data-slot=project-card]");
    await cards.first().waitFor(loaded);
    // The tab counts every project; the far cards are left for later.
    expect(await page.getByRole("tab").allInnerTexts()).toEqual(["ACTIVE PROJECTS\n150", "PROJECT IDEAS\n00"]);
    expect(await cards.count()).toBeLessThan(150);

    await cards.first().focus();
    const focused = () => page.evaluate(() => document.activeElement?.querySelector("h2")?.textContent);
    for (let n = 2; n <= 60; n++) {
      await page.keyboard.press("Tab");
      await expect.poll(focused).toBe(`Project ${n}`);
    }
    await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
    await expect.poll(async () => (await cards.locator("h2").allInnerTexts()).at(-1)).toBe("PROJECT 150");
  });
});

describe("new project", () => {
  it("creates the project typed in, sends it with its id and shows it at the end of its tab", async () => {
    await open("/projects", { projects: [project(1, { type: "project_idea" })] });
    await page.getByRole("link", { name: "New Project" }).click();
    const name = page.getByLabel("Project_Identity");
    await name.waitFor(loaded);
    await typeInto(name, "  Atlas  ");
    await typeInto(page.getByLabel("Scope_Description"), "Maps of everything");
    // The preview follows the untrimmed name and the chosen colour.
    await expect.poll(() => page.locator("[data-slot=preview-name]").first().textContent()).toBe("  Atlas  ");
    await page.getByRole("button", { name: "Magenta" }).click();
    await page.getByRole("combobox", { name: "Project_Classification" }).click();
    await page.getByRole("option", { name: "Project Idea" }).click();
    await name.press("Enter");

    await page.waitForURL(`${browser.origin}/projects`);
    await toast(page, 'Project "Atlas" deployed').waitFor();
    const stored = await readStore(page, "projects");
    expect(stored.at(-1)).toMatchObject({ id: 2, name: "Atlas", description: "Maps of everything", color: "#ff00ff", type: "project_idea" });
    await expect.poll(writes).toEqual([{ method: "POST", path: "/api/projects", body: expect.objectContaining({ id: 2, name: "Atlas", color: "#ff00ff" }) }]);
    await page.getByRole("tab", { name: /Project Ideas/ }).click();
    await expect.poll(() => page.locator("[data-slot=project-card] h2").allInnerTexts()).toEqual(["PROJECT 1", "ATLAS"]);
  });

  it("refuses an empty name with the field's own prompt, and Cancel goes back where the user came from", async () => {
    await open("/dashboard");
    await page.goto(`${browser.origin}/projects/new`);
    const name = page.getByLabel("Project_Identity");
    await name.waitFor(loaded);
    await page.getByRole("button", { name: "Deploy_Project" }).click();
    expect(await name.evaluate((input: HTMLInputElement) => input.validity.valueMissing)).toBe(true);
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.waitForURL(`${browser.origin}/dashboard`);
    expect(await readStore(page, "projects")).toEqual([]);
  });
});

describe("project detail", () => {
  const records = () => ({
    projects: [project(1, { name: "Atlas", description: "Old scope" }), project(2, { name: "Borealis" })],
    tasks: [task(1, { title: "Survey", projectId: 1, status: "done" }), task(2, { title: "Chart coast", projectId: 1, status: "in_progress" }), task(3, { title: "Write report", projectId: 2 })],
  });

  it("edits the project in place and sends the change", async () => {
    await open("/projects/1", records());
    await page.getByRole("heading", { name: "Atlas" }).waitFor(loaded);
    await page.getByRole("button", { name: "Edit" }).click();
    const name = page.getByLabel("Project name");
    await expect.poll(() => name.evaluate((input) => input === document.activeElement)).toBe(true);
    await typeInto(name, "Atlas II");
    await typeInto(page.getByPlaceholder("Define project parameters..."), "");
    // The accent previews at once; the stored colour waits for the save.
    const accent = () => page.locator("header").getByText("Project_Module").evaluate((e) => getComputedStyle(e).color);
    const before = await accent();
    await page.getByRole("button", { name: "Tertiary" }).click();
    await expect.poll(accent).not.toBe(before);
    await page.getByRole("button", { name: "Save_Changes" }).click();

    await page.getByRole("heading", { name: "Atlas II" }).waitFor();
    await page.getByText("No description provided.").waitFor();
    expect(await page.getByRole("region", { name: "Accent_Signature" }).innerText()).toContain("#69FD5D");
    await expect.poll(writes).toEqual([{ method: "PATCH", path: "/api/projects/1", body: { name: "Atlas II", description: null, color: "#69fd5d", type: "active_project" } }]);
  });

  it("saves an edit with Enter and cancels one with Escape", async () => {
    await open("/projects/1", records());
    await page.getByRole("heading", { name: "Atlas" }).waitFor(loaded);
    const edit = page.getByRole("button", { name: "Edit" });
    await edit.click();
    const name = page.getByLabel("Project name");
    await typeInto(name, "Discarded");
    await name.press("Escape");
    await edit.waitFor();
    expect(await page.getByRole("heading", { name: "Atlas" }).count()).toBe(1);

    await edit.click();
    await typeInto(name, "Atlas North");
    await name.press("Enter");
    await page.getByRole("heading", { name: "Atlas North" }).waitFor();
    expect(await page.getByLabel("Project name").count()).toBe(0);
    await expect.poll(writes).toEqual([{ method: "PATCH", path: "/api/projects/1", body: expect.objectContaining({ name: "Atlas North" }) }]);
  });

  it("opens the task form with the project chosen from + New_Task and Create Task", async () => {
    await open("/projects/2", { projects: [project(2, { name: "Borealis" }), project(3, { name: "Empty" })], tasks: [task(3, { title: "Write report", projectId: 2 })] });
    await page.getByRole("link", { name: "+ New_Task" }).click();
    await page.waitForURL(`${browser.origin}/tasks/new?project=2`);
    const chosen = page.getByRole("combobox", { name: "Assigned_Project" });
    await expect.poll(() => chosen.innerText(), loaded).toContain("Borealis");
    await typeInto(page.getByPlaceholder("ENTER_TASK_NAME..."), "Map the fjord");
    await page.keyboard.press("Enter");
    await page.waitForURL(/\/dashboard$/);
    await expect.poll(async () => (await readStore<{ title: string; projectId?: number }>(page, "tasks")).find((t) => t.title === "Map the fjord")?.projectId).toBe(2);

    await page.goto(`${browser.origin}/projects/3`);
    await page.getByRole("link", { name: "Create Task" }).click();
    await expect.poll(() => page.getByRole("combobox", { name: "Assigned_Project" }).innerText(), loaded).toContain("Empty");
  });

  it("saves a project whose stored colour is not #rrggbb, keeping the colour and showing the default instead", async () => {
    await open("/projects/1", { projects: [project(1, { name: "Atlas", color: "#abc" })] });
    await page.getByRole("heading", { name: "Atlas" }).waitFor(loaded);
    await page.getByRole("button", { name: "Edit" }).click();
    expect(await page.getByRole("group", { name: "Neon_Accent_Signature" }).locator("[aria-pressed=true]").count()).toBe(0);
    expect(await page.locator("header", { hasText: "Project_Module" }).evaluate((e) => getComputedStyle(e).borderLeftColor)).toBe("rgb(134, 59, 255)");
    await typeInto(page.getByLabel("Project name"), "Atlas II");
    await page.getByRole("button", { name: "Save_Changes" }).click();

    await page.getByRole("heading", { name: "Atlas II" }).waitFor();
    expect(await page.getByRole("region", { name: "Accent_Signature" }).innerText()).toContain("#ABC");
    expect((await readStore(page, "projects"))[0]).toMatchObject({ name: "Atlas II", color: "#abc" });
    await expect.poll(writes).toEqual([{ method: "PATCH", path: "/api/projects/1", body: { name: "Atlas II", description: null, type: "active_project" } }]);
  });

  it("links and unlinks tasks, with the breakdown and the roster following", async () => {
    await open("/projects/1", records());
    await page.getByRole("heading", { name: "Atlas" }).waitFor(loaded);
    const breakdown = () => page.getByRole("region", { name: "Status_Breakdown" }).locator("[data-status]").evaluateAll((rows) => rows.map((r) => `${r.getAttribute("data-status")} ${(r.querySelector("[data-slot=breakdown-bar]") as HTMLElement).style.width}`));
    await expect.poll(breakdown).toEqual(["in_progress 50%", "done 50%"]);

    await page.getByRole("button", { name: "Link Existing Tasks" }).click();
    await page.getByPlaceholder("Search tasks to link...").pressSequentially("REPORT");
    await page.getByRole("list", { name: "Tasks to link" }).getByRole("button", { name: "Write report" }).click();
    await toast(page, "Task linked to project").waitFor();
    await expect.poll(() => page.getByRole("list", { name: "Tasks to link" }).innerText()).toBe("No matching tasks");
    await expect.poll(() => page.getByText(/^\d+ tasks?$/).innerText()).toBe("3 tasks");
    await expect.poll(breakdown).toEqual(["not_started 33%", "in_progress 33%", "done 33%"]);

    await page.getByRole("button", { name: "Unlink Survey" }).click();
    await toast(page, "Task unlinked from project").waitFor();
    await expect.poll(() => page.locator("[data-slot=task-card]").count()).toBe(2);
    await expect.poll(writes).toEqual([
      { method: "PATCH", path: "/api/tasks/3", body: { projectId: 1 } },
      { method: "PATCH", path: "/api/tasks/1", body: { projectId: null } },
    ]);
  });

  it("draws the linked tasks and the tasks to link as their boxes are scrolled or walked by keyboard, up to the last", async () => {
    const title = (id: number) => `Member ${String(id).padStart(3, "0")}`;
    const members = Array.from({ length: 300 }, (_, i) => task(i + 1, { title: title(i + 1), projectId: 1 }));
    const others = Array.from({ length: 300 }, (_, i) => task(i + 301, { title: `Other ${i + 301}` }));
    await open("/projects/1", { projects: [project(1)], tasks: [...members, ...others] });
    const linked = page.getByRole("list", { name: "Linked tasks" });
    await linked.getByRole("button").first().waitFor(loaded);
    expect(await linked.getByRole("button").count()).toBeLessThan(100);
    // Tab from the first row's button along the rows, past those drawn at first.
    await linked.getByRole("button").first().focus();
    for (let i = 0; i < 45; i++) await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(`Unlink ${title(46)}`);
    const reachesEnd = (box: typeof linked, name: RegExp) =>
      expect
        .poll(async () => {
          await box.evaluate((list) => list.scrollTo(0, list.scrollHeight));
          return box.getByRole("button", { name }).count();
        })
        .toBe(1);
    await reachesEnd(linked, new RegExp(`^Unlink ${title(300)}$`));

    await page.getByRole("button", { name: "Link Existing Tasks" }).click();
    const candidates = page.getByRole("list", { name: "Tasks to link" });
    await candidates.getByRole("button").first().waitFor(loaded);
    expect(await candidates.getByRole("button").count()).toBeLessThan(100);
    await reachesEnd(candidates, /^Other 600$/);
  });

  it("deletes the project after confirmation; its tasks stay, unlinked", async () => {
    await open("/projects/1", records());
    await page.getByRole("button", { name: "Delete_Project" }).click(loaded);
    const dialog = page.getByRole("alertdialog");
    expect(await dialog.innerText()).toContain('This will permanently delete "Atlas". Tasks will remain but lose their project association.');
    await dialog.getByRole("button", { name: "Confirm Delete" }).click();
    await page.waitForURL(`${browser.origin}/projects`);
    expect((await readStore(page, "projects")).map((p) => p.id)).toEqual([2]);
    expect((await readStore(page, "tasks")).map((t) => [t.id, t.projectId])).toEqual([
      [1, undefined],
      [2, undefined],
      [3, 2],
    ]);
    await expect.poll(writes).toEqual([
      { method: "DELETE", path: "/api/projects/1", body: undefined },
      { method: "PATCH", path: "/api/tasks/1", body: { projectId: null } },
      { method: "PATCH", path: "/api/tasks/2", body: { projectId: null } },
    ]);
  });

  it("shows the not-found view for a project that does not exist", async () => {
    await open("/projects/7");
    await page.getByText("Project_Not_Found").waitFor(loaded);
    await page.getByRole("link", { name: "Return_to_Projects" }).click();
    await page.waitForURL(`${browser.origin}/projects`);
  });
});

describe("dependency graph", () => {
  const records = () => ({
    projects: [project(1, { name: "Atlas" }), project(2, { name: "Borealis", color: "#ff00ff" })],
    tasks: [
      task(1, { title: "Survey", projectId: 1, status: "done" }),
      task(2, { title: "Chart coast", projectId: 1, status: "blocked", dependencies: [1] }),
      task(3, { title: "Print maps", projectId: 2, dependencies: [2] }),
      task(4, { title: "Loose end" }),
    ],
  });
  const nodeIds = () => page.locator(".react-flow__node").evaluateAll((nodes) => nodes.map((n) => n.getAttribute("data-id")).sort());

  it("leaves out the dotted ground where its dots would be too small to see, and brings it back zoomed in", async () => {
    await open("/dependencies", records());
    await expect.poll(nodeIds, loaded).toHaveLength(7);
    const zoom = () => page.locator(".react-flow__viewport").evaluate((viewport) => new DOMMatrix(getComputedStyle(viewport).transform).a);
    const ground = page.locator(".react-flow__background");
    const zoomTo = async (button: string, done: (zoom: number) => boolean) => {
      for (let i = 0; i < 30 && !done(await zoom()); i++) await page.getByRole("button", { name: button }).click();
      await expect.poll(async () => done(await zoom())).toBe(true);
    };
    await zoomTo("Zoom In", (z) => z >= 0.6);
    await expect.poll(() => ground.count()).toBe(1);
    await zoomTo("Zoom Out", (z) => z < 0.45);
    await expect.poll(() => ground.count()).toBe(0);
    await zoomTo("Zoom In", (z) => z >= 0.6);
    await expect.poll(() => ground.count()).toBe(1);
  });

  it("holds the running edges' dashes still while the view is dragged, and runs them again after", async () => {
    const running = records();
    running.tasks[0] = task(1, { title: "Survey", projectId: 1, status: "in_progress" });
    await open("/dependencies", running);
    await expect.poll(nodeIds, loaded).toHaveLength(7);
    const dashes = () => page.locator(".react-flow__edge.animated path").first().evaluate((path) => getComputedStyle(path).animationPlayState);
    await expect.poll(dashes).toBe("running");
    // A drag on empty ground, away from the nodes and the legend.
    const pane = await page.locator(".react-flow__pane").boundingBox();
    const at = { x: pane!.x + pane!.width - 40, y: pane!.y + pane!.height - 40 };
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x - 30, at.y - 20, { steps: 5 });
    await expect.poll(dashes).toBe("paused");
    await page.mouse.up();
    await expect.poll(dashes).toBe("running");
  });

  it("draws the nodes and edges, filters by chip, and starts a task from its panel", async () => {
    await open("/dependencies", records());
    await expect.poll(nodeIds, loaded).toEqual(["1", "2", "3", "4", "proj-1", "proj-2", "proj-unassigned"]);
    expect(await page.locator("[data-slot=system-load]").innerText()).toBe("2 edges");
    await expect.poll(() => page.locator(".react-flow__edge").count()).toBe(5);

    await page.getByRole("button", { name: /^Borealis/ }).click();
    await expect.poll(nodeIds, loaded).toEqual(["3", "proj-2"]);
    expect(await page.locator("[data-slot=system-load]").innerText()).toBe("0 edges");
    await page.getByText("No dependency edges found").waitFor();
    await page.getByRole("button", { name: "All" }).click();
    await expect.poll(nodeIds, loaded).toHaveLength(7);

    // Task 2 is blocked, but its one prerequisite is done: it reads Unblocked and can start.
    await page.locator('.react-flow__node[data-id="2"]').click();
    const panel = page.getByRole("complementary", { name: "Node Details" });
    await expect.poll(() => panel.innerText()).toContain("Unblocked");
    await panel.getByRole("button", { name: "Start" }).click();
    await expect.poll(() => panel.getByRole("button", { name: "Pause" }).isEnabled()).toBe(true);
    await expect.poll(() => page.locator("[data-slot=active-nodes]").innerText()).toBe("1");
    await expect.poll(writes).toEqual([
      { method: "PATCH", path: "/api/tasks/2", body: { status: "in_progress" } },
      { method: "POST", path: "/api/sessions", body: expect.objectContaining({ taskId: 2 }) },
    ]);
    await page.getByRole("link", { name: "Edit Task Details" }).click();
    await page.waitForURL(`${browser.origin}/tasks/2`);
  });

  it("opens a task's panel on a click or on Enter, never after a drag", async () => {
    await open("/dependencies", records());
    const node = page.locator('.react-flow__node[data-id="4"]');
    await node.waitFor(loaded);
    const panel = page.getByRole("complementary", { name: "Node Details" });
    const before = (await node.boundingBox())!;
    await page.mouse.move(before.x + 40, before.y + 40);
    await page.mouse.down();
    await page.mouse.move(before.x + 100, before.y + 80, { steps: 5 });
    await page.mouse.up();
    await expect.poll(async () => (await node.boundingBox())!.x).toBeGreaterThan(before.x + 30);
    expect(await panel.count()).toBe(0);

    await node.click();
    await expect.poll(() => panel.innerText()).toMatch(/Loose end/i);
    await panel.getByRole("button", { name: "Close" }).click();
    await panel.waitFor({ state: "detached" });

    await page.locator('.react-flow__node[data-id="2"]').focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => panel.innerText()).toMatch(/Chart coast/i);
  });

  it.each(["dark", "light"])("shows the no-edges notice above the canvas, over no node, and puts it away on Dismiss (%s theme)", async (theme) => {
    await open("/dependencies", { tasks: [task(1, { title: "Lone" }), task(2, { title: "Other" })] }, theme);
    const notice = page.locator("[data-slot=no-edges]");
    await notice.getByText("No dependency edges found").waitFor(loaded);
    await expect.poll(() => page.locator(".react-flow__node").count()).toBe(3);
    // It covers no node.
    const overlaps = () =>
      page.evaluate(() => {
        const notice = document.querySelector("[data-slot=no-edges]")!.getBoundingClientRect();
        return [...document.querySelectorAll(".react-flow__node")].some((node) => {
          const box = node.getBoundingClientRect();
          return box.left < notice.right && notice.left < box.right && box.top < notice.bottom && notice.top < box.bottom;
        });
      });
    expect(await overlaps()).toBe(false);
    expect(await axeFindings(page)).toEqual([]);
    const dismiss = notice.getByRole("button", { name: "Dismiss" });
    await dismiss.focus();
    await page.keyboard.press("Enter");
    await notice.waitFor({ state: "detached" });
    await page.locator('.react-flow__node[data-id="1"]').click();
    await expect.poll(() => page.getByRole("complementary", { name: "Node Details" }).innerText()).toMatch(/Lone/i);
  });

  it("shows its empty screen without tasks", async () => {
    await open("/dependencies");
    await page.getByText("No tasks found. Create tasks with dependencies to visualize the graph.").waitFor(loaded);
  });
});

describe("accessibility", () => {
  const selectIdeas = () => page.getByRole("tab", { name: /Project Ideas/ }).click();
  const screens: [string, string, string, (() => Promise<void>)?][] = [
    ["projects list", "/projects", "[data-slot=project-card]"],
    ["project ideas", "/projects", "[data-slot=project-card]", selectIdeas],
    ["new project", "/projects/new", "text=Live_Preview"],
    ["project detail", "/projects/1", "[data-slot=task-card]"],
    ["dependency graph", "/dependencies", ".react-flow__node"],
  ];
  it.each(["dark", "light"])("the project screens and the graph in the %s theme have no serious or critical violations", async (theme) => {
    const records = {
      projects: [project(1, { name: "Atlas", description: "Scope" }), project(2, { name: "Someday", type: "project_idea" })],
      tasks: [task(1, { projectId: 1 }), task(2, { dependencies: [1] })],
    };
    const found: string[] = [];
    for (const [name, path, ready, act] of screens) {
      await open(path, records, theme);
      await page.locator(ready).first().waitFor(loaded);
      await act?.();
      found.push(...(await axeFindings(page)).map((finding) => `${name}: ${finding}`));
    }
    expect(found).toEqual([]);
  });
});
