import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { startCompanion, type Companion } from "../support/companion";
import { readStore, seed, task } from "../support/seed";

// The terminal in Chromium against the real companion server.
const view = browserPage();
let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion(["--allow-origin", view.origin]);
});
afterAll(() => companion?.dispose());

const api = (method: string, path: string) => fetch(`${companion.base}${path}`, { method }).then((r) => r.json());
const dialog = () => view.page.getByRole("dialog", { name: "Zandrel Terminal" });
const isOpen = () => dialog().isVisible();
/** The console's screen as drawn, one text line per row, trailing blanks dropped. */
const screen = async () => (await view.page.locator(".xterm-rows > div").allTextContents()).map((line) => line.replace(/\s+$/, ""));
const lastLine = async () => (await screen()).filter((line) => line !== "").at(-1);
const prompt = "ZANDREL_OS@Operator-01$";
// The console's code is loaded when it first opens, and a loaded machine takes its time drawing.
const drawn = { timeout: 20_000 };

async function openPage(path: string, tasks: Record<string, unknown>[] = []) {
  const { page } = view;
  await page.goto(`${view.origin}${path}`);
  await seed(page, { settings: [{ key: "serverPort", value: companion.port }], tasks });
  await page.reload();
  await page.locator("h1").first().waitFor();
}

/** Types a line key by key and presses Enter; waits for the prompt that follows its output. */
async function run(line: string) {
  await view.page.keyboard.type(line);
  await expect.poll(lastLine, drawn).toBe(`${prompt} ${line}`);
  await view.page.keyboard.press("Enter");
  await expect.poll(lastLine, drawn).toBe(prompt);
}

async function openWith(key: string) {
  await view.page.keyboard.press(key);
  await expect.poll(lastLine, drawn).toBe(prompt);
}

describe("the terminal", () => {
  it("creates, starts and lists through typed commands, and the companion receives each change", async () => {
    await openPage("/dashboard");
    await openWith("Control+k");
    expect((await screen()).slice(1, 3).join("\n")).toMatch(/ZANDREL_OS@Operator-01 {2}• {2}.+\n {2}Type help for commands/);

    await run('create task "Buy milk" --priority high');
    await expect.poll(screen).toContainEqual("✓ Task #1 created: Buy milk");
    await expect.poll(async () => (await api("GET", "/api/tasks/1")).title).toBe("Buy milk");
    await run("start 1");
    expect(await screen()).toContainEqual("▶ Timer started for #1: Buy milk");
    await expect.poll(async () => ((await api("GET", "/api/sessions")) as { task_id: number; end: string | null }[]).map((s) => [s.task_id, s.end])).toEqual([[1, null]]);
    await expect.poll(async () => (await api("GET", "/api/tasks/1")).status).toBe("in_progress");
    await run("tasks");
    expect(await screen()).toContainEqual("  #1     In Progress    high       Buy milk");
    // The dashboard behind it follows.
    await expect.poll(() => view.page.locator('[data-slot=task-card][data-task-id="1"]').count()).toBe(1);
  });

  it("keeps the history across openings, completes on Tab, and keeps a typed backtick", async () => {
    await openPage("/dashboard", [task(1, { title: "Alpha" })]);
    await openWith("Control+k");
    await run("task 1");
    await view.page.keyboard.press("Escape");
    await expect.poll(isOpen).toBe(false);

    await openWith("`");
    await view.page.keyboard.press("ArrowUp");
    await expect.poll(lastLine).toBe(`${prompt} task 1`);
    await view.page.keyboard.press("ArrowDown");
    await view.page.keyboard.type("sta");
    await view.page.keyboard.press("Tab");
    await expect.poll(lastLine).toBe("start  status");
    await view.page.keyboard.type("r");
    await view.page.keyboard.press("Tab");
    await view.page.keyboard.type("`");
    await expect.poll(lastLine).toBe("start `");
    expect(await isOpen()).toBe(true);
    expect((await readStore<{ key: string; value: unknown }>(view.page, "settings")).find((s) => s.key === "terminalHistory")?.value).toEqual(["task 1"]);

    await view.page.keyboard.press("Control+k");
    await expect.poll(isOpen).toBe(false);
  });

  it("keeps what is typed right after Ctrl+K while the console loads, and edits the line as a shell does", async () => {
    // An id the companion has never held: its snapshot, arriving at any moment, leaves this task alone.
    await openPage("/dashboard", [task(900, { title: "Alpha" })]);
    // The console's code is held back until the typing is done, as on a loaded machine.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await view.page.route(/\/TerminalConsole-[^/]*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await view.page.keyboard.press("Control+k");
    await dialog().waitFor();
    await view.page.keyboard.type("tsk 900");
    for (let i = 0; i < 6; i++) await view.page.keyboard.press("ArrowLeft");
    await view.page.keyboard.type("a");
    await view.page.keyboard.press("Enter");
    await view.page.keyboard.type("`sk");
    release();
    await expect.poll(screen, drawn).toContainEqual(`${prompt} task 900`);
    await expect.poll(lastLine, drawn).toBe(`${prompt} \`sk`);
    expect(await screen()).toContainEqual(expect.stringContaining("Alpha"));

    // Home, Ctrl+W and End, key by key in the widget itself.
    await view.page.keyboard.press("Home");
    await view.page.keyboard.press("Delete");
    await view.page.keyboard.type("ta");
    await view.page.keyboard.press("End");
    await view.page.keyboard.type(" 9");
    await view.page.keyboard.press("Control+w");
    await view.page.keyboard.type("1");
    await expect.poll(lastLine).toBe(`${prompt} task 1`);
    expect(await isOpen()).toBe(true);
  });

  it("keeps every row of a listing longer than a thousand rows in the scroll-back", async () => {
    await openPage("/dashboard", Array.from({ length: 1_200 }, (_, i) => task(i + 1, { title: `Row ${i + 1}` })));
    await openWith("Control+k");
    await run("tasks");
    expect(await screen()).toContainEqual("  1200 task(s)");
    // Page by page up to the top of the scroll-back: the banner, the command and the listing's first rows
    // (the companion, shared by these tests, may already hold a task #1 of its own).
    await expect
      .poll(async () => {
        for (let i = 0; i < 10; i++) await view.page.keyboard.press("Shift+PageUp");
        return (await screen()).slice(0, 10).join("\n");
      }, drawn)
      .toMatch(/Type help for commands[^]*\$ tasks\n\n {2}ID +Status[^]*\n {2}#1 .+\n {2}#2 +Not Started +medium +Row 2$/);
  });

  it("puts a clicked nav hint after the prompt, and runs it on Enter", async () => {
    await openPage("/dashboard", [task(7, { title: "Seven" })]);
    await view.page.getByRole("button", { name: "Open Terminal (Ctrl+K)" }).click();
    await expect.poll(lastLine, drawn).toBe(prompt);
    await run("task 7");
    // The link appears under the pointer: move onto the text, then click, as a user does.
    const hint = (await view.page.locator(".xterm-rows span", { hasText: "nav /tasks/7" }).boundingBox())!;
    await view.page.mouse.move(hint.x + hint.width / 2, hint.y + hint.height / 2);
    await view.page.mouse.click(hint.x + hint.width / 2, hint.y + hint.height / 2);
    await expect.poll(lastLine).toBe(`${prompt} nav /tasks/7`);
    expect(await isOpen()).toBe(true);
    await view.page.keyboard.press("Enter");
    await view.page.waitForURL(`${view.origin}/tasks/7`);
    await expect.poll(isOpen).toBe(false);
  });

  it("fades and zooms out over 100 ms on closing, as on opening", async () => {
    await openPage("/dashboard");
    await openWith("Control+k");
    // What the closing dialog shows at the moment it is marked closed; the animation is too short to poll.
    await view.page.evaluate(() => {
      const seen: string[] = [];
      Object.assign(window, { closing: seen });
      new MutationObserver((records) => {
        for (const { target } of records) {
          const element = target as Element;
          if (!element.matches("[data-slot=dialog-overlay], [data-slot=dialog-content]") || element.getAttribute("data-state") !== "closed") continue;
          const { animationName, animationDuration } = getComputedStyle(element);
          seen.push(`${element.getAttribute("data-slot")} ${animationName} ${animationDuration} ${element.isConnected ? "shown" : "gone"}`);
        }
      }).observe(document.body, { subtree: true, attributeFilter: ["data-state"] });
    });
    await view.page.keyboard.press("Escape");
    await expect.poll(isOpen).toBe(false);
    expect((await view.page.evaluate(() => (window as unknown as { closing: string[] }).closing)).sort()).toEqual([
      "dialog-content kit-zoom-out 0.1s shown",
      "dialog-overlay kit-fade-out 0.1s shown",
    ]);
  });

  it("blinks the focused cursor with no running animation, stops after ten seconds without a key and starts again with one, and holds it still when motion is reduced", async () => {
    await openPage("/dashboard");
    await openWith("Control+k");
    const cursor = view.page.locator(".xterm-rows.xterm-focus .xterm-cursor");
    const look = () => cursor.evaluate((element) => `${getComputedStyle(element).animationName} ${getComputedStyle(element).boxShadow === "none" ? "hidden" : "shown"}`);
    await expect.poll(look).toBe("none hidden");
    await expect.poll(look).toBe("none shown");
    // Whether the cursor is hidden at some frame within `ms`, watched frame by frame.
    const hiddenWithin = (ms: number) =>
      cursor.evaluate(
        (element, ms) =>
          new Promise<boolean>((resolve) => {
            const start = performance.now();
            const frame = () => {
              if (getComputedStyle(element).boxShadow === "none") return resolve(true);
              if (performance.now() - start > ms) return resolve(false);
              requestAnimationFrame(frame);
            };
            frame();
          }),
        ms,
      );
    await expect.poll(look).toBe("none hidden");
    // Ten seconds after the last key the blink stops with the cursor shown; a key starts it again.
    await expect.poll(() => hiddenWithin(1500), { timeout: 40_000 }).toBe(false);
    await view.page.keyboard.type("x");
    await expect.poll(look).toBe("none hidden");
    // The hidden input, where the browser's own caret blinks, stays out of sight.
    expect(await view.page.locator(".xterm-helper-textarea").evaluate((input) => input.getBoundingClientRect().right)).toBeLessThanOrEqual(0);

    await view.page.emulateMedia({ reducedMotion: "reduce" });
    await expect.poll(look).toBe("none shown");
    // Watched over three of the blink's periods.
    expect(await hiddenWithin(3000)).toBe(false);
    await view.page.emulateMedia({ reducedMotion: null });
  });

  it.each(["dark", "light"])("has no serious or critical accessibility violations in the %s theme", async (theme) => {
    await openPage("/dashboard");
    await view.page.evaluate((t) => localStorage.setItem("theme", t), theme);
    await view.page.reload();
    await view.page.locator("h1").first().waitFor();
    await openWith("Control+k");
    await run("help");
    expect(await axeFindings(view.page, { include: "[role=dialog]" })).toEqual([]);
  });
});
