import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { seed, task, type Seed } from "../support/seed";
import { typeInto } from "../support/typing";

const browser = browserPage();
let page: Page;
beforeEach(() => {
  page = browser.page;
});

const heading = () => page.locator("[data-slot=content] h1").innerText();

/** Opens a path with records already in the database (written after the first load, then reloaded). */
async function open(path: string, records?: Seed) {
  await page.goto(`${browser.origin}${path}`);
  if (records) {
    await seed(page, records);
    await page.reload();
  }
  await page.locator("[data-slot=content]").waitFor();
}

describe("routes and navigation", () => {
  it.each([
    ["/tasks/new", "NEW_TASK INITIALIZATION"],
    ["/tasks/bulk", "BULK_TASK INJECTION"],
    ["/tasks/7", "TASK NOT FOUND"],
    ["/projects/new", "CREATE_PROJECT"],
    ["/projects/7", "PROJECT_NOT_FOUND"],
    ["/Analytics/Timeline/", "EXECUTION\nTIMELINE"],
  ])("%s shows the screen %s", async (path, name) => {
    await open(path);
    await expect.poll(heading).toBe(name);
  });

  it("shows the not-found page inside the frame, and its back button steps back", async () => {
    await open("/projects");
    await page.goto(`${browser.origin}/no/such/place`);
    await expect.poll(() => page.getByText("Route not found").isVisible()).toBe(true);
    expect(await page.getByRole("navigation", { name: "Main" }).isVisible()).toBe(true);
    await page.getByRole("button", { name: "Go back" }).click();
    await page.waitForURL(`${browser.origin}/projects`);
  });

  it.each([
    ["/projects/7", []],
    ["/analytics", ["Analytics"]],
    ["/analytics/timeline", ["Timeline"]],
    ["/dashboard", ["Dashboard"]],
    ["/settings", ["Settings"]],
  ])("on %s highlights exactly %j", async (path, active) => {
    await open(path);
    const current = async () => (await page.locator("a[aria-current=page]").allInnerTexts()).map((t) => t.replace(/^\S+\s*/, "").trim().toLowerCase());
    await expect.poll(current).toEqual(active.map((a) => a.toLowerCase()));
  });
});

describe("theme", () => {
  it("starts dark, toggles to light with the key stored, and keeps it after a reload", async () => {
    await open("/dashboard");
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await page.evaluate(() => document.documentElement.classList.add("keep-me"));
    await page.getByRole("button", { name: "Toggle light/dark mode" }).click();
    expect(await page.evaluate(() => [localStorage.getItem("theme"), document.documentElement.className])).toEqual(["light", "keep-me"]);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(248, 248, 248)");
    await page.reload();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);
    expect(await page.getByRole("button", { name: "Toggle light/dark mode" }).innerText()).toBe("dark_mode");
  });
});

describe("sound cues", () => {
  it("sets the audio up after the first paint, so the first click with a cue only plays it", async () => {
    // Records each audio context made, and the event being handled when it was.
    await page.addInitScript(() => {
      const made: { event: string; context: AudioContext }[] = [];
      let tones = 0;
      const Original = window.AudioContext;
      window.AudioContext = class extends Original {
        constructor(options?: AudioContextOptions) {
          super(options);
          made.push({ event: window.event?.type ?? "none", context: this });
        }
        override createOscillator() {
          tones += 1;
          return super.createOscillator();
        }
      };
      Object.assign(window, { audioLog: () => ({ made: made.map((m) => m.event), tones, state: made[0]?.context.state }) });
    });
    const log = () => page.evaluate(() => (window as unknown as { audioLog(): { made: string[]; tones: number; state?: string } }).audioLog());
    await open("/dashboard");
    await expect.poll(log).toEqual({ made: ["none"], tones: 0, state: "suspended" });
    await page.getByRole("button", { name: "Toggle light/dark mode" }).click();
    await expect.poll(log).toEqual({ made: ["none"], tones: 1, state: "running" });
  });
});

describe("keyboard shortcuts", () => {
  const sidebarState = () => page.locator("[data-slot=sidebar]").first().getAttribute("data-state");
  const terminalOpen = () => page.getByRole("dialog").isVisible();

  it("Ctrl+B toggles the sidebar; Ctrl+Shift+B does not", async () => {
    await open("/dashboard");
    await page.keyboard.press("Control+b");
    await expect.poll(sidebarState).toBe("collapsed");
    expect(await page.evaluate(() => document.cookie)).toContain("sidebar_state=false");
    await page.keyboard.press("Control+Shift+B");
    await page.keyboard.press("Control+b");
    // Had Ctrl+Shift+B toggled, this second toggle would collapse the sidebar again.
    await expect.poll(sidebarState).toBe("expanded");
  });

  it("Ctrl+K opens and closes the terminal, also from inside the console; Ctrl+Shift+K does nothing", async () => {
    await open("/dashboard");
    await page.keyboard.press("Control+Shift+K");
    expect(await terminalOpen()).toBe(false);
    await page.keyboard.press("Control+k");
    await expect.poll(terminalOpen).toBe(true);
    // Inside the console Ctrl+B belongs to the console.
    await expect.poll(() => page.evaluate(() => document.activeElement?.closest("[data-terminal-console]") != null), { timeout: 20_000 }).toBe(true);
    await page.keyboard.press("Control+b");
    await page.keyboard.press("Control+k");
    await expect.poll(terminalOpen).toBe(false);
    expect(await sidebarState()).toBe("expanded");
  });

  it("the backtick opens and closes the terminal, but is typed into text boxes", async () => {
    await open("/dashboard");
    await page.keyboard.press("`");
    await expect.poll(terminalOpen).toBe(true);
    await page.keyboard.press("Escape");
    await expect.poll(terminalOpen).toBe(false);
    const search = page.getByRole("combobox", { name: "Quick search" });
    await search.click();
    await page.keyboard.type("a`b");
    expect(await search.inputValue()).toBe("a`b");
    expect(await terminalOpen()).toBe(false);
  });

  it("the terminal button opens the dialog", async () => {
    await open("/dashboard");
    await page.getByRole("button", { name: "Open Terminal (Ctrl+K)" }).click();
    await expect.poll(terminalOpen).toBe(true);
  });

  it("leaves Ctrl+R to the browser outside the native host", async () => {
    await open("/dashboard");
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent("keydown", { key: "r", ctrlKey: true, bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(prevented).toBe(false);
  });
});

describe("quick search", () => {
  const titles = ["Deploy server", "Write docs", "deploy client", "Fix DEPLOY script", "Deploy again", "Deploy more", "Deploy last"];
  const records: Seed = {
    tasks: titles.map((title, i) => task(i + 1, { title })),
    projects: ["Deployment", "Docs", "Re-deploy", "Deploy 4"].map((name, i) => ({ id: i + 1, name, color: "#00fbfb", type: "active_project", createdAt: Date.now() })),
  };
  const box = () => page.getByRole("combobox", { name: "Quick search" });
  const results = () => page.getByRole("listbox", { name: "Search results" });

  it("lists 5 tasks and 3 projects in id order, and a press on a row navigates", async () => {
    await open("/dashboard", records);
    await typeInto(box(), "deploy");
    const rows = async () => (await results().getByRole("option").allInnerTexts()).map((r) => r.split("\n")[0]);
    await expect.poll(rows).toEqual(["Deploy server", "deploy client", "Fix DEPLOY script", "Deploy again", "Deploy more", "Deployment", "Re-deploy", "Deploy 4"]);
    await results().getByRole("option", { name: /Fix DEPLOY script/ }).click();
    await page.waitForURL(`${browser.origin}/tasks/4`);
    expect(await box().inputValue()).toBe("");
    expect(await results().count()).toBe(0);
  });

  it("closes on Escape (taking the focus out) and on blur, and stays closed without matches", async () => {
    await open("/dashboard", records);
    await typeInto(box(), "docs");
    await results().waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => results().count()).toBe(0);
    expect(await box().evaluate((el) => el === document.activeElement)).toBe(false);
    // Escape keeps the text.
    expect(await box().inputValue()).toBe("docs");
    await typeInto(box(), "write");
    await results().waitFor();
    await page.locator("[data-slot=content]").click();
    await expect.poll(() => results().count()).toBe(0);
    await typeInto(box(), "zzz");
    expect(await box().inputValue()).toBe("zzz");
    expect(await results().count()).toBe(0);
  });
});

describe("quick search by keyboard", () => {
  it("moves a visible highlight with the arrows and Tab, and Enter opens the highlighted result", async () => {
    await open("/dashboard", { tasks: ["Deploy server", "deploy client", "Fix DEPLOY script"].map((title, i) => task(i + 1, { title })) });
    const box = page.getByRole("combobox", { name: "Quick search" });
    await typeInto(box, "deploy");
    const highlighted = () => page.locator("[role=option][aria-selected=true]").allInnerTexts();
    await page.getByRole("listbox", { name: "Search results" }).waitFor();
    await page.keyboard.press("ArrowDown");
    await expect.poll(highlighted).toEqual([expect.stringContaining("Deploy server")]);
    await page.keyboard.press("Tab");
    await page.keyboard.press("ArrowDown");
    await expect.poll(highlighted).toEqual([expect.stringContaining("Fix DEPLOY script")]);
    expect(await box.evaluate((el) => el === document.activeElement)).toBe(true);
    const option = page.locator("[role=option][aria-selected=true]");
    expect(await box.getAttribute("aria-activedescendant")).toBe(await option.getAttribute("id"));
    expect(await option.evaluate((el) => getComputedStyle(el).outlineStyle)).not.toBe("none");
    await page.keyboard.press("ArrowUp");
    await expect.poll(highlighted).toEqual([expect.stringContaining("deploy client")]);
    await page.keyboard.press("Enter");
    await page.waitForURL(`${browser.origin}/tasks/2`);
  });
});

describe("keyboard focus", () => {
  it("draws a ring around what the keyboard reaches, and none for a pointer's click", async () => {
    await open("/dashboard");
    const projects = page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: /Projects/ });
    await projects.focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    await expect.poll(() => projects.evaluate((el) => el === document.activeElement && getComputedStyle(el).outlineStyle)).toBe("solid");
    await page.getByRole("button", { name: "Toggle light/dark mode" }).click();
    expect(await page.getByRole("button", { name: "Toggle light/dark mode" }).evaluate((el) => getComputedStyle(el).outlineStyle)).toBe("none");
  });
});

describe("sidebar modes", () => {
  it("is a sheet at 767 px that closes after a link is followed, and a fixed panel at 768 px", async () => {
    await page.setViewportSize({ width: 767, height: 800 });
    await open("/dashboard");
    await expect.poll(() => page.getByRole("navigation", { name: "Main" }).count()).toBe(0);
    await page.getByRole("button", { name: "Toggle Sidebar" }).click();
    const sheet = page.getByRole("dialog", { name: "Sidebar" });
    await expect.poll(() => sheet.isVisible()).toBe(true);
    await sheet.getByRole("link", { name: /Projects/ }).click();
    await page.waitForURL(`${browser.origin}/projects`);
    await expect.poll(() => sheet.count()).toBe(0);

    await page.setViewportSize({ width: 768, height: 800 });
    await expect.poll(() => page.getByRole("navigation", { name: "Main" }).isVisible()).toBe(true);
    const box = await page.locator("[data-slot=sidebar-container]").boundingBox();
    expect(box).toMatchObject({ x: 0, width: 256 });
  });

  it.each([
    [390, 292.5],
    [639, 479.25],
    [700, 384],
  ])("at %i px the sheet is %f px wide: three quarters, capped at 24rem only from 640 px", async (width, expected) => {
    await page.setViewportSize({ width, height: 800 });
    await open("/dashboard");
    await page.getByRole("button", { name: "Toggle Sidebar" }).click();
    const sheet = page.getByRole("dialog", { name: "Sidebar" });
    await expect.poll(async () => (await sheet.boundingBox())?.width).toBeCloseTo(expected, 0);
  });
});

describe("timer bar", () => {
  const now = Date.now();
  const running: Seed = {
    tasks: [task(1, { title: "Alpha", status: "in_progress" }), task(2, { title: "Beta", status: "in_progress" }), task(3, { title: "Gamma", status: "paused" })],
    sessions: [
      { id: 1, taskId: 1, start: now - 360_005_000 },
      { id: 2, taskId: 2, start: now - 5_000 },
      { id: 3, taskId: 3, start: now - 600_000, end: now - 540_000 },
    ],
  };
  const bar = () => page.getByRole("region", { name: "Timers" });
  const rootHeight = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--timer-bar-height").trim());

  it("draws nothing without timers and leaves the padding at 1rem", async () => {
    await open("/dashboard");
    expect(await bar().count()).toBe(0);
    expect(await rootHeight()).toBe("0px");
    expect(await page.locator("[data-slot=content]").evaluate((el) => getComputedStyle(el).paddingBottom)).toBe("16px");
  });

  it("pages through its entries in carousel mode, wrapping around", async () => {
    await open("/dashboard", running);
    const position = () => bar().locator("[data-slot=timer-position]").textContent();
    const title = () => bar().locator("a").innerText();
    await expect.poll(position).toBe("(1/3)");
    await expect.poll(title).toBe("ALPHA");
    // 100 hours and more show three hour digits.
    expect(await bar().innerText()).toMatch(/100:0\d:\d\d/);
    await bar().getByRole("button", { name: "Previous item" }).click();
    await expect.poll(position).toBe("(3/3)");
    await expect.poll(title).toBe("GAMMA");
    await bar().getByRole("button", { name: "Next item" }).click();
    await expect.poll(position).toBe("(1/3)");
    // The paused entry shows its tracked time, which does not move.
    await bar().getByRole("button", { name: "Previous item" }).click();
    await expect.poll(() => bar().innerText()).toContain("00:01:00");
  });

  it("falls back to the first entry when the shown one disappears", async () => {
    // Alpha has two open sessions, Beta is paused: three entries.
    await open("/dashboard", {
      tasks: [task(1, { title: "Alpha", status: "in_progress" }), task(2, { title: "Beta", status: "paused" })],
      sessions: [
        { id: 1, taskId: 1, start: Date.now() - 9_000 },
        { id: 2, taskId: 1, start: Date.now() - 5_000 },
      ],
    });
    const position = () => bar().locator("[data-slot=timer-position]").textContent();
    await expect.poll(position).toBe("(1/3)");
    await bar().getByRole("button", { name: "Previous item" }).click();
    await expect.poll(position).toBe("(3/3)");
    // Pausing Alpha closes one of its sessions: two entries are left, and position 3 is gone.
    await bar().getByRole("button", { name: "Switch to expanded mode" }).click();
    await bar().getByRole("button", { name: "Pause Alpha" }).first().click();
    await expect.poll(() => bar().locator("[data-timer-entry]").count()).toBe(2);
    // The pause's toast stays above the bar, off its buttons.
    const bottomOfToast = async () => {
      const box = await page.locator("[data-sonner-toast]").first().boundingBox();
      return box ? box.y + box.height : Infinity;
    };
    const topOfBar = (await bar().boundingBox())!.y;
    await expect.poll(bottomOfToast).toBeLessThanOrEqual(topOfBar);
    await bar().getByRole("button", { name: "Switch to carousel mode" }).click();
    await expect.poll(position).toBe("(1/2)");
    await expect.poll(() => bar().locator("a").innerText()).toBe("ALPHA");
  });

  it("shows one entry without arrows, and its time moves once a second", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Solo", status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() - 3_000 }] });
    expect(await bar().getByRole("button", { name: "Previous item" }).count()).toBe(0);
    expect(await bar().locator("[data-slot=timer-position]").count()).toBe(0);
    const clock = () => bar().locator("span.font-mono").innerText();
    const first = await clock();
    await expect.poll(clock, { timeout: 3000 }).not.toBe(first);
  });

  it("pulses the running timer's icon in a few steps a second, and holds it still for reduced motion", async () => {
    const solo: Seed = { tasks: [task(1, { title: "Solo", status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() - 3_000 }] };
    await open("/dashboard", solo);
    const opacity = () => bar().locator(".pulse-active").evaluate((el) => getComputedStyle(el).opacity);
    // Dimmed and bright again in steps, and no endless animation asks the page for frames meanwhile.
    await expect.poll(opacity, { timeout: 5000 }).toBe("0.4");
    await expect.poll(opacity, { timeout: 5000 }).toBe("1");
    const endless = () => page.evaluate(() => document.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity).length);
    expect(await endless()).toBe(0);
    await page.emulateMedia({ reducedMotion: "reduce" });
    await expect.poll(() => page.evaluate(() => document.documentElement.hasAttribute("data-pulse-step"))).toBe(false);
    expect(await opacity()).toBe("1");
  });

  it("switches to expanded mode with a summary, keeps the mode after a reload, and pads the content", async () => {
    await open("/dashboard", running);
    await bar().getByRole("button", { name: "Switch to expanded mode" }).click();
    await expect.poll(() => bar().locator("[data-slot=timer-summary]").textContent()).toBe("2 active · 1 paused");
    await page.reload();
    await expect.poll(() => bar().getAttribute("data-mode")).toBe("expanded");
    const height = (await bar().boundingBox())!.height;
    await expect.poll(rootHeight).toBe(`${height}px`);
    expect(await page.locator("[data-slot=content]").evaluate((el) => getComputedStyle(el).paddingBottom)).toBe(`${height}px`);
    // The New Task button stays above the bar.
    const button = (await page.getByRole("link", { name: "New Task" }).boundingBox())!;
    expect(button.y + button.height).toBeLessThanOrEqual(800 - height);
    await bar().getByRole("button", { name: "Switch to carousel mode" }).click();
    await expect.poll(() => bar().getAttribute("data-mode")).toBe("carousel");
  });

  it("keeps an expanded bar of 30 timers within half the window, its list scrolling under a header in view", async () => {
    const tasks = Array.from({ length: 30 }, (_, i) => task(i + 1, { title: `Timer ${i + 1}`, status: "in_progress" }));
    await open("/dashboard", {
      tasks,
      sessions: tasks.map((t) => ({ id: t.id, taskId: t.id, start: Date.now() - 1000 })),
      settings: [{ id: 1, key: "timerBarDisplayMode", value: "expanded" }],
    });
    await expect.poll(() => bar().locator("[data-timer-entry]").count()).toBe(30);
    const height = (await bar().boundingBox())!.height;
    expect(height).toBeLessThanOrEqual(400 + 60);
    const button = (await bar().getByRole("button", { name: "Switch to carousel mode" }).boundingBox())!;
    expect(button.y).toBeGreaterThanOrEqual(0);
    expect(await bar().locator("[data-slot=timer-list]").evaluate((el) => el.scrollHeight > el.clientHeight)).toBe(true);
    await bar().getByRole("button", { name: "Switch to carousel mode" }).click();
    await expect.poll(() => bar().getAttribute("data-mode")).toBe("carousel");
  });

  it("pausing from the bar stores the pause, logs it and says so", async () => {
    await open("/dashboard", { tasks: [task(1, { title: "Solo", status: "in_progress" })], sessions: [{ id: 1, taskId: 1, start: Date.now() - 3_000 }] });
    await bar().getByRole("button", { name: "Pause Solo" }).click();
    await expect.poll(() => page.getByText("Paused: Solo").first().isVisible()).toBe(true);
    await expect.poll(() => bar().getByRole("button", { name: "Resume Solo" }).isVisible()).toBe(true);
  });
});

describe("notification center", () => {
  const notifications = (count: number, read = false) =>
    Array.from({ length: count }, (_, i) => ({ id: i + 1, title: `Note ${i + 1}`, message: `Message ${i + 1}`, type: "info", read, createdAt: Date.now() - (count - i) * 1000 }));
  const badge = () => page.locator("[data-slot=unread-badge]");

  it("shows 99+ for 100 unread and 99 for 99", async () => {
    await open("/dashboard", { notifications: notifications(100) });
    await expect.poll(() => badge().innerText()).toBe("99+");
    await page.getByRole("button", { name: "Notifications" }).click();
    await page.getByRole("button", { name: /Note 100/ }).click();
    await expect.poll(() => badge().innerText()).toBe("99");
  });

  it("lists the newest 30, marks all read, and clears the whole table", async () => {
    await open("/dashboard", { notifications: notifications(40) });
    await expect.poll(() => badge().innerText()).toBe("40");
    await page.getByRole("button", { name: "Notifications" }).click();
    const rows = page.locator("[data-read]");
    await expect.poll(() => rows.count()).toBe(30);
    expect(await rows.first().innerText()).toContain("NOTE 40");
    await page.getByRole("button", { name: "Mark all read" }).click();
    await expect.poll(() => badge().count()).toBe(0);
    await expect.poll(() => page.getByRole("button", { name: "Mark all read" }).count()).toBe(0);
    await page.getByRole("button", { name: "Clear" }).click();
    await expect.poll(() => page.getByText("No notifications").isVisible()).toBe(true);
    await expect.poll(() => page.getByRole("button", { name: "Clear" }).count()).toBe(0);
  });
});

describe("desktop notification permission", () => {
  /** A Notification whose permission is still to be asked, counting the requests. */
  const countRequests = () =>
    page.addInitScript(() => {
      const counted = window as unknown as { asked: number };
      counted.asked = 0;
      class Asking {
        static permission = "default";
        static requestPermission() {
          counted.asked++;
          return Promise.resolve("default");
        }
      }
      Object.defineProperty(window, "Notification", { value: Asking, configurable: true });
    });
  const asked = () => page.evaluate(() => (window as unknown as { asked: number }).asked);
  const running = (enabled: boolean): Seed => ({
    tasks: [task(1, { title: "Alpha", status: "in_progress" })],
    sessions: [{ id: 1, taskId: 1, start: Date.now() }],
    settings: [{ id: 1, key: "browserNotificationsEnabled", value: enabled }],
  });

  it("is never asked for while the setting is off, also right after a reload", async () => {
    await countRequests();
    await open("/dashboard", running(false));
    for (let load = 0; load < 3; load++) {
      await page.waitForSelector("[data-timer-entry]");
      // The bar is drawn once its own setting is read; the scheduler's settings are read alongside.
      await expect.poll(() => page.evaluate(() => document.readyState)).toBe("complete");
      expect(await asked()).toBe(0);
      await page.reload();
    }
  });

  it("is asked for once with the setting on and a timer running", async () => {
    await countRequests();
    await open("/dashboard", running(true));
    await expect.poll(asked).toBe(1);
  });
});

describe("reminders", () => {
  const unread = () => page.locator("[data-slot=unread-badge]");
  const running = (interval: unknown): Seed => ({
    projects: [{ id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: Date.now() }],
    tasks: [task(1, { title: "Alpha", status: "in_progress", projectId: 1 }), task(2, { title: "Beta", status: "in_progress" })],
    sessions: [
      { id: 1, taskId: 1, start: Date.now() },
      { id: 2, taskId: 2, start: Date.now() },
    ],
    settings: [{ id: 1, key: "notificationInterval", value: interval }],
  });

  it("remind of every running timer each interval, naming the project", async () => {
    // 0.02 minutes: a reminder every 1.2 seconds.
    await open("/dashboard", running(0.02));
    await page.waitForSelector("[data-timer-entry]");
    // Both timers are reminded at each tick; under load more than one tick may pass before a look.
    await expect.poll(async () => Number(await unread().textContent().catch(() => "0")), { timeout: 5000 }).toBeGreaterThanOrEqual(2);
    await page.getByRole("button", { name: "Notifications" }).click();
    await expect.poll(() => page.locator("[data-read]").count()).toBeGreaterThanOrEqual(2);
    const texts = await page.locator("[data-read]").allTextContents();
    expect(texts.some((t) => t.includes("You are working on: Alpha (Atlas)"))).toBe(true);
    expect(texts.some((t) => t.endsWith("You are working on: Beta") || t.includes("You are working on: Beta"))).toBe(true);
  });

  it.each([0, -3, "soon"])("with an interval of %j do not fire continuously", async (interval) => {
    await open("/dashboard", running(interval));
    await page.waitForSelector("[data-timer-entry]");
    await page.waitForTimeout(3000);
    expect(await unread().count()).toBe(0);
  });
});

describe("accessibility", () => {
  // The frame around the screens; each screen is checked with its own tests.
  it.each([
    ["dark", "gpu"],
    ["light", "gpu"],
    ["dark", "software"],
    ["light", "software"],
  ])("the frame in the %s theme with %s painting has no serious or critical violations", async (theme, painting) => {
    // What the native host says before the page's first script.
    await page.addInitScript((p) => Object.assign(window, { __ZANDREL_PAINTING__: p }), painting);
    // Answered beforehand: with a timer running, the page would otherwise ask, and the answer's toast
    // could be caught half faded in.
    await page.context().grantPermissions(["notifications"]);
    await open("/dashboard", {
      tasks: [task(1, { title: "Alpha", status: "in_progress" }), task(2, { title: "Beta", status: "paused" })],
      sessions: [{ id: 1, taskId: 1, start: Date.now() - 5000 }],
      notifications: [{ id: 1, title: "Hello", message: "World", type: "info", read: false, createdAt: Date.now() }],
    });
    await page.evaluate((t) => {
      localStorage.setItem("theme", t);
    }, theme);
    await page.reload();
    await page.waitForSelector("[data-timer-entry]");
    // axe tells an icon from text only once the icon font has been drawn.
    await page.waitForFunction(() => document.fonts.status === "loaded");
    const findings = () => axeFindings(page, { exclude: "[data-slot=content]" });
    expect(await findings()).toEqual([]);
    // The top bar and the timer bar blur what is behind them on a GPU only.
    const blurred = () => page.evaluate(() => [document.querySelector("header")!, document.querySelector("[aria-label=Timers]")!].map((el) => getComputedStyle(el).backdropFilter !== "none"));
    expect(await blurred()).toEqual(painting === "gpu" ? [true, true] : [false, false]);
    // Expanded, the running and the paused timer show at once (the carousel shows one at a time).
    await page.getByRole("button", { name: "Switch to expanded mode" }).click();
    await page.locator("[data-timer-entry=paused]").waitFor();
    expect(await findings()).toEqual([]);
  });
});
