import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { webdriverProgram } from "../support/paths";
import { removeTestHome, waitUntil } from "../support/processes";
import { startWebDriver, type WebDriverServer, type WebDriverSession } from "../support/webdriver";
import { windowsOfClass } from "../support/x11";

// The real program in a real window, with storage homes of its own.
const home = mkdtempSync(join(tmpdir(), "zandrel-host-"));
let driver: WebDriverServer;

// The desktop's browser, as the program finds it: a handler for web addresses that writes down
// each address it is given.
const browserLog = join(home, "browser.log");
function installBrowser() {
  mkdirSync(join(home, "data/applications"), { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(
    join(home, "data/applications/recording-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recording browser\nExec=sh -c 'echo "$1" >> ${browserLog}' browser %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  writeFileSync(join(home, "config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/http=recording-browser.desktop\nx-scheme-handler/https=recording-browser.desktop\n");
}
// The desktop's download folder, where the file chooser opens.
const downloads = join(home, "downloads");
function installDownloadFolder() {
  mkdirSync(downloads, { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(join(home, "config/user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
}
const addressesOpened = () => (existsSync(browserLog) ? readFileSync(browserLog, "utf8").trim().split("\n").filter(Boolean) : []);

beforeAll(async () => {
  installBrowser();
  installDownloadFolder();
  driver = await startWebDriver({
    ...process.env,
    // The C locale as a bare Debian sets it, under which WebKit would report the language "C":
    // the page must still get one that Intl knows.
    LANG: "C.UTF-8",
    LC_ALL: "",
    LC_MESSAGES: "",
    LANGUAGE: "",
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    // Painted in software whatever the machine's graphics: the page then draws no backdrop blur.
    LIBGL_ALWAYS_SOFTWARE: "1",
  });
});
afterAll(async () => {
  await driver?.stop();
  await removeTestHome(home);
});

async function openWindow(): Promise<WebDriverSession> {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  return session;
}

/** Runs `body` inside the page with a raw IndexedDB handle on ZandrelDB as `database`. */
function withDatabase<T>(session: WebDriverSession, body: string, ...args: unknown[]) {
  return session.executeAsync<T>(
    `const done = arguments[arguments.length - 1];
     const request = indexedDB.open("ZandrelDB");
     request.onerror = () => done({ error: String(request.error) });
     request.onsuccess = async () => {
       const database = request.result;
       try { done(await (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))); }
       catch (e) { done({ error: String(e) }); }
       finally { database.close(); }
     };`,
    ...args,
  );
}

const addTaskCommitted = `
  const [title] = args;
  return new Promise((resolve, reject) => {
    const tx = database.transaction("tasks", "readwrite");
    const now = new Date();
    tx.objectStore("tasks").add({ title, status: "not_started", priority: "medium", dependencies: [], createdAt: now, updatedAt: now });
    tx.oncomplete = () => resolve("committed");
    tx.onerror = () => reject(tx.error);
  });`;

const taskTitles = `
  return new Promise((resolve, reject) => {
    const request = database.transaction("tasks").objectStore("tasks").getAll();
    request.onsuccess = () => resolve(request.result.map((t) => t.title));
    request.onerror = () => reject(request.error);
  });`;

function programPids(): number[] {
  try {
    return execFileSync("pgrep", ["-f", `^${webdriverProgram} --automation`], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map(Number);
  } catch {
    return [];
  }
}

describe("the program's window", () => {
  it("is one window titled Zandrel, 1280 × 800 inside, resizable and decorated, showing the dashboard", async () => {
    const session = await openWindow();
    try {
      expect(await session.url()).toBe("zandrel://localhost/dashboard");
      expect(await session.execute<number[]>("return [innerWidth, innerHeight]")).toEqual([1280, 800]);
      const windows = await waitUntil(() => {
        const found = windowsOfClass("com.orvenhal.zandrel");
        return found.length ? found : undefined;
      }, "the X11 window");
      expect(windows.map((w) => w.title)).toEqual(["Zandrel"]);
      // A window that cannot be resized carries equal minimum and maximum sizes; an undecorated one Motif hints.
      expect(windows[0]!.properties).not.toMatch(/program specified maximum size/);
      expect(windows[0]!.properties).not.toMatch(/_MOTIF_WM_HINTS/);
      expect(await session.execute<string>("return document.title")).toBe("Zandrel — Local Task Execution System");
    } finally {
      await session.close();
    }
  });

  it("keeps showing its own origin, and gives the browser only the addresses the user clicks", async () => {
    const session = await openWindow();
    try {
      const opened = await session.execute<boolean>(`return window.open("https://example.com/popup") === null`);
      expect(opened).toBe(true);
      await session.execute(`location.href = "https://example.com/scripted"; return null`);
      await session.execute(`location.href = "file:///etc/passwd"; return null`);
      // Neither a frame nor its navigation is allowed.
      await session.execute(
        `const frame = document.createElement("iframe"); frame.src = "https://example.com/framed"; frame.id = "framed"; document.body.append(frame); return null`,
      );
      // The user clicks a link: that address, and only that one, reaches the browser. What the
      // scripts asked for before it would have reached it first.
      await session.execute(
        `const link = document.createElement("a"); link.href = "https://example.com/clicked"; link.id = "clicked"; link.textContent = "a link";
         link.style = "position:fixed;top:40%;left:40%;z-index:9999;padding:20px;background:white"; document.body.append(link); return null`,
      );
      await session.clickSettled("#clicked");
      await waitUntil(() => (addressesOpened().length > 0 ? true : undefined), "the clicked address in the browser");
      expect(addressesOpened()).toEqual(["https://example.com/clicked"]);
      expect(await session.url()).toBe("zandrel://localhost/dashboard");
      await session.execute(`document.getElementById("clicked").remove(); document.getElementById("framed").remove(); return null`);
      // An address of our origin is still followed.
      await session.execute(`location.href = "/projects"; return null`);
      await waitUntil(async () => (await session.url()).endsWith("/projects") || undefined, "/projects");
    } finally {
      await session.close();
    }
  });

  it("gives the page a language that Intl knows, under the C locale", async () => {
    const session = await openWindow();
    try {
      expect(await session.execute<string>("return navigator.language")).toBe("en-US");
      const month = await session.execute<string>(`return new Intl.DateTimeFormat(navigator.language, { month: "long", timeZone: "UTC" }).format(Date.UTC(2026, 11, 15))`);
      expect(month).toBe("December");
    } finally {
      await session.close();
    }
  });

  it("opens ZandrelDB at schema version 8: the six tables of version 4, the outbox and the sync notes, the kept totals, the imported records and the kept day totals", async () => {
    const session = await openWindow();
    try {
      await waitUntil(() => session.execute<boolean>(`return document.readyState === "complete" || undefined`), "load");
      const shape = await withDatabase<{ version: number; stores: string[] }>(
        session,
        `return { version: database.version, stores: [...database.objectStoreNames].sort() };`,
      );
      expect(shape.version / 10).toBe(8); // Dexie keeps schema version n as IndexedDB version n × 10
      expect(shape.stores).toEqual(["activityLogs", "dayTotals", "importSources", "notifications", "outbox", "projects", "sessionTotals", "sessions", "settings", "syncState", "tasks", "timeTotals"]);
    } finally {
      await session.close();
    }
  });
});

describe("the data folder", () => {
  it("is kept for its user alone: a folder left open to others is closed at start, and the companion's id is made 0600", async () => {
    const folder = join(home, "data/com.orvenhal.zandrel");
    mkdirSync(folder, { recursive: true });
    chmodSync(folder, 0o755);
    const session = await openWindow();
    try {
      const modeOf = (path: string) => (statSync(path).mode & 0o7777).toString(8);
      expect(modeOf(folder)).toBe("700");
      // The program makes it as it starts, whether a companion runs or not.
      await waitUntil(() => existsSync(join(folder, "companion.id")) || undefined, "the companion's id");
      expect(modeOf(join(folder, "companion.id"))).toBe("600");
      expect(readFileSync(join(folder, "companion.id"), "utf8")).toMatch(/^[0-9a-f]{32}\n$/);
    } finally {
      await session.close();
    }
  });
});

describe("pages left behind", () => {
  it("ends a page left by a full load instead of keeping it for going back", async () => {
    // A page kept alive in the back-forward cache holds its database transactions open, and the
    // next page's writes to the same tables would wait for good.
    const session = await openWindow();
    try {
      await session.execute(`window.leftBehind = true; location.assign("/projects"); return null`);
      await waitUntil(async () => (await session.url()).endsWith("/projects") || undefined, "/projects");
      await session.until(`return document.querySelector("[data-slot=content]") ? true : null`, "the projects screen");
      await session.execute(`history.back(); return null`);
      await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "back on /dashboard");
      await session.until(`return document.querySelector("[data-slot=content]") ? true : null`, "the dashboard");
      expect(await session.execute<boolean>(`return window.leftBehind === true`)).toBe(false);
    } finally {
      await session.close();
    }
  });
});

describe("the frame in the real window", () => {
  it("navigates from the sidebar, toggles the theme, and opens the terminal from the top bar", async () => {
    const session = await openWindow();
    try {
      await waitUntil(() => session.execute<boolean>(`return !!document.querySelector('nav[aria-label="Main"]') || undefined`), "the sidebar");
      await session.execute(`[...document.querySelectorAll('nav[aria-label="Main"] a')].find((a) => a.textContent.includes("Projects")).click(); return null`);
      await waitUntil(async () => (await session.url()).endsWith("/projects") || undefined, "/projects");
      await waitUntil(
        () => session.execute<string | null>(`return document.querySelector("[data-slot=content] h1")?.textContent ?? null`).then((t) => (t === "Projects" ? t : undefined)),
        "the Projects screen",
      );

      await session.execute(`document.querySelector('button[aria-label="Toggle light/dark mode"]').click(); return null`);
      expect(await session.execute<string | null>(`return localStorage.getItem("theme")`)).toBe("light");
      await session.execute(`document.querySelector('button[aria-label="Toggle light/dark mode"]').click(); return null`);

      await session.execute(`document.querySelector('button[aria-label="Open Terminal (Ctrl+K)"]').click(); return null`);
      await waitUntil(() => session.execute<boolean>(`return !!document.querySelector("[role=dialog] [data-terminal-console]") || undefined`), "the terminal");
      // Told by the program that it paints in software, the page dims behind the terminal without a blur.
      expect(
        await session.execute(
          `const overlay = getComputedStyle(document.querySelector("[data-slot=dialog-overlay]"));
           return [document.documentElement.dataset.rendering, overlay.backdropFilter, overlay.backgroundColor.match(/([\\d.]+)\\)$/)?.[1]];`,
        ),
      ).toEqual(["software", "none", "0.4"]);
    } finally {
      await session.close();
    }
  });
});

describe("the task screens in the real window", () => {
  it("creates a task through the form, opens it, and runs its timer from the control bar", async () => {
    const session = await openWindow();
    const text = (selector: string) => session.execute<string>(`return document.querySelector(arguments[0])?.textContent ?? ""`, selector);
    const click = (selector: string) => session.clickSettled(selector);
    try {
      await click('a[href="/tasks/new"]');
      await waitUntil(async () => (await session.url()).endsWith("/tasks/new") || undefined, "/tasks/new");
      // The address changes before the new screen is drawn.
      const title = await waitUntil(() => session.element('input[placeholder="ENTER_TASK_NAME..."]').catch(() => undefined), "the task form");
      await session.type(title, "Typed in the window");
      await click('button[type="submit"]');
      await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "back on the dashboard");

      const card = await waitUntil(
        () => session.execute<string | null>(`return [...document.querySelectorAll("[data-slot=task-card]")].find((c) => c.textContent.includes("Typed in the window"))?.dataset.taskId ?? null`).then((id) => id ?? undefined),
        "the new task's card",
      );
      await click(`[data-slot=task-card][data-task-id="${card}"]`);
      await waitUntil(async () => (await session.url()).endsWith(`/tasks/${card}`) || undefined, "the task's screen");
      await waitUntil(async () => ((await text("h1")).includes("Typed in the window") ? true : undefined), "the task's title");

      await session.execute(`[...document.querySelectorAll("[data-slot=task-control-bar] button")].find((b) => b.textContent.includes("Play")).click(); return null`);
      await waitUntil(async () => ((await text('[aria-label="Timers"]')).includes("Typed in the window") ? true : undefined), "the timer bar to show the task");
      const clock = () => text('[aria-label="Timers"]');
      const first = await clock();
      await waitUntil(async () => ((await clock()) !== first ? true : undefined), "the timer to tick");
    } finally {
      await session.close();
    }
  });
});

describe("the dependency graph in the real window", () => {
  it("lays out and draws the graph of stored tasks", async () => {
    const session = await openWindow();
    try {
      // Ids well above those of the other tests' tasks; written as the companion's events would.
      const now = Date.now();
      await withDatabase(
        session,
        `const tx = database.transaction(["projects", "tasks"], "readwrite");
         tx.objectStore("projects").put({ id: 900, name: "Atlas", color: "#00fbfb", type: "active_project", createdAt: new Date(arguments[0]) });
         for (const [id, dependencies] of [[900, []], [901, [900]], [902, [901]]])
           tx.objectStore("tasks").put({ id, title: "Graph " + id, status: "not_started", priority: "medium", projectId: 900, dependencies, createdAt: new Date(arguments[0]), updatedAt: new Date(arguments[0]) });
         await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
         return true;`,
        now,
      );
      await session.execute(`location.href = "/dependencies"; return null`);
      const drawn = `const ids = [...document.querySelectorAll(".react-flow__node")].map((n) => n.dataset.id);
        const edges = [...document.querySelectorAll(".react-flow__edge")].map((e) => e.dataset.id ?? e.getAttribute("data-testid"));
        return ["proj-900", "900", "901", "902"].every((id) => ids.includes(id)) && edges.length >= 3 ? ids : null`;
      await session.until(drawn, "the graph's nodes and edges");
      // Laid out left to right: each task right of its prerequisite.
      const left = (id: number) => `document.querySelector('.react-flow__node[data-id="${id}"]').getBoundingClientRect().left`;
      expect(await session.execute<boolean>(`return ${left(900)} < ${left(901)} && ${left(901)} < ${left(902)}`)).toBe(true);
      if (process.env.SCREENSHOT_DIR) writeFileSync(join(process.env.SCREENSHOT_DIR, "graph-window.png"), await session.screenshot());
    } finally {
      await session.close();
    }
  });
});

describe("analytics in the real window", () => {
  it("draws the overview, and saves an export where the desktop's file chooser says", async () => {
    const session = await openWindow();
    try {
      const start = Date.now() - 3 * 3_600_000;
      await withDatabase(
        session,
        `const tx = database.transaction(["projects", "tasks", "sessions"], "readwrite");
         tx.objectStore("projects").put({ id: 950, name: "Ledger", color: "#69fd5d", type: "active_project", createdAt: new Date(arguments[0]) });
         tx.objectStore("tasks").put({ id: 950, title: "Exported, with a comma", status: "done", priority: "medium", projectId: 950, dependencies: [], createdAt: new Date(arguments[0]), updatedAt: new Date(arguments[0]) });
         tx.objectStore("sessions").put({ id: 950, taskId: 950, start: new Date(arguments[0]), end: new Date(arguments[0] + 5400000) });
         await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
         return true;`,
        start,
      );
      // Records written behind the page's back show after a reload.
      await session.refresh();
      await session.clickSettled('nav a[href="/analytics"]');
      // Every chart panel has drawn its bars or areas.
      await session.until(
        `const panels = [...document.querySelectorAll("[data-panel]")];
         return panels.length === 6 && panels.every((p) => p.querySelector("svg path, svg rect")) ? panels.length : null`,
        "the six chart panels",
      );
      if (process.env.SCREENSHOT_DIR) writeFileSync(join(process.env.SCREENSHOT_DIR, "analytics-window.png"), await session.screenshot());

      await session.clickSettled('nav a[href="/analytics/timeline"]');
      // By keyboard: the running timers' bar may cover the button at the bottom of the window.
      await session.until(`return document.querySelector("[data-slot=dropdown-menu-trigger]") ? true : null`, "the export button");
      await session.type(await session.element("[data-slot=dropdown-menu-trigger]"), "\uE007");
      await session.until(`return document.activeElement?.getAttribute("role") === "menuitem" || null`, "the export menu");
      await session.type(await session.element("[role=menuitem]"), "\uE007");
      const chooser = await waitUntil(() => windowsOfClass("com.orvenhal.zandrel").find((w) => w.title === "Export"), "the file chooser");
      // The suggested name is taken as it is: the user presses Enter.
      execFileSync("xdotool", ["windowfocus", "--sync", String(Number(chooser.id)), "key", "Return"]);
      const saved = await waitUntil(() => {
        const name = readdirSync(downloads).find((f) => /^zandrel-sessions-\d{4}-\d{2}-\d{2}\.csv$/.test(f));
        return name && readFileSync(join(downloads, name), "utf8").includes("\r\n") ? name : undefined;
      }, "the saved export");
      const lines = readFileSync(join(downloads, saved), "utf8").split("\r\n");
      expect(lines[0]).toBe("date,start,end,duration_seconds,duration,task_id,task_title,project,status,tags");
      expect(lines.filter((l) => l.includes(',950,"Exported, with a comma",Ledger,done,'))).toEqual([expect.stringContaining(",5400,01:30:00,950,")]);
      await session.until(
        `return [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes(arguments[0])) || null`,
        "the success toast",
        saved,
      );
    } finally {
      await session.close();
    }
  });
});

describe("storage that lasts", () => {
  it("keeps tasks and the theme when the program is closed and started again", async () => {
    const first = await openWindow();
    expect(await withDatabase(first, addTaskCommitted, "survives a restart")).toBe("committed");
    await first.execute(`localStorage.setItem("theme", "light"); return null`);
    await first.close();
    await waitUntil(() => (programPids().length === 0 ? true : undefined), "the program to end");

    const second = await openWindow();
    try {
      expect(await withDatabase(second, taskTitles)).toContain("survives a restart");
      expect(await second.execute<string>("return document.documentElement.className")).toBe("light");
    } finally {
      await second.execute(`localStorage.removeItem("theme"); return null`);
      await second.close();
    }
  });

  it("keeps a committed task when the program is killed right after the write", async () => {
    const first = await openWindow();
    expect(await withDatabase(first, addTaskCommitted, "survives SIGKILL")).toBe("committed");
    const pids = programPids();
    expect(pids).toHaveLength(1);
    process.kill(pids[0]!, "SIGKILL");
    await waitUntil(() => (programPids().length === 0 ? true : undefined), "the program to die");
    await first.close().catch(() => undefined);

    const second = await openWindow();
    try {
      expect(await withDatabase(second, taskTitles)).toContain("survives SIGKILL");
    } finally {
      await second.close();
    }
  });
});

describe("demo data in the real window", () => {
  it("seeds from the settings screen, and the dashboard shows the 14 tasks with two timers running", async () => {
    const session = await openWindow();
    try {
      await session.execute(`location.href = "/settings"; return null`);
      await session.clickButton("SEED_DATABASE");
      await session.clickButton("Confirm Seed");
      await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the reload onto the dashboard");
      // The groups' counts: the done group draws its cards only when scrolled to.
      const counts = `return [...document.querySelectorAll("section[data-group] > header")].map((h) => [h.querySelector("h2").textContent, Number(h.lastElementChild.textContent)])`;
      await session.until(`${counts.replace("return ", "const c = ")}; return c.reduce((sum, [, n]) => sum + n, 0) === 14 ? c : null`, "the 14 tasks in their groups");
      expect(Object.fromEntries(await session.execute<[string, number][]>(counts))).toEqual({ "Not Started": 4, "In Progress": 2, Paused: 1, Blocked: 1, "Partial Done": 1, Done: 5 });
      // Two running and one paused: the carousel holds three entries. The expanded bar shows them all.
      await session.until(`return document.querySelector("[data-slot=timer-position]")?.textContent === "(1/3)" || null`, "three timer entries");
      await session.clickSettled('[aria-label="Switch to expanded mode"]');
      await session.until(`return document.querySelectorAll('[aria-label="Timers"] [data-timer-entry="active"]').length === 2 || null`, "two running timers");
      if (process.env.SCREENSHOT_DIR) writeFileSync(join(process.env.SCREENSHOT_DIR, "seeded-window.png"), await session.screenshot());
    } finally {
      await session.close();
    }
  });
});
