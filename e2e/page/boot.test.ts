import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { browserPage } from "../support/browser-page";

const browser = browserPage();
let page: Page;
beforeEach(() => {
  page = browser.page;
});

/** The heading of the screen in the content region. */
const screenText = () => page.locator("[data-slot=content] h1").innerText();

describe("page boot", () => {
  it("redirects the root path to /dashboard without leaving a history entry", async () => {
    await page.goto(`${browser.origin}/projects`);
    const before = await page.evaluate(() => history.length);
    await page.goto(`${browser.origin}/`);
    await page.waitForURL(`${browser.origin}/dashboard`);
    await expect.poll(screenText).toBe("COMMAND_CENTER");
    // The root's own entry was replaced: one entry more than before, and back leads to /projects.
    expect(await page.evaluate(() => history.length)).toBe(before + 1);
    await page.goBack();
    expect(page.url()).toBe(`${browser.origin}/projects`);
  });

  it.each([
    ["/tasks/12", "TASK NOT FOUND"],
    ["/analytics/timeline/", "EXECUTION\nTIMELINE"],
    ["/PROJECTS", "PROJECTS"],
  ])("shows the page at the deep link %s and after a reload", async (path, shown) => {
    await page.goto(`${browser.origin}${path}`);
    await expect.poll(screenText).toBe(shown);
    await page.reload();
    await expect.poll(screenText).toBe(shown);
  });

  it("opens ZandrelDB at schema version 8: the six tables of version 4, the outbox and the sync notes, the kept totals, the imported records and the kept day totals", async () => {
    await page.goto(`${browser.origin}/dashboard`);
    const shape = await page.evaluate(async () => {
      // Wait for the page's own open (and upgrade) to finish before looking.
      for (let i = 0; i < 100 && !(await indexedDB.databases()).some((d) => d.name === "ZandrelDB"); i++)
        await new Promise((r) => setTimeout(r, 20));
      const database = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open("ZandrelDB");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const stores = [...database.objectStoreNames].sort();
      const version = database.version;
      database.close();
      return { stores, version };
    });
    // Dexie keeps schema version n as IndexedDB version n × 10.
    expect(shape.version / 10).toBe(8);
    expect(shape.stores).toEqual(["activityLogs", "dayTotals", "importSources", "notifications", "outbox", "projects", "sessionTotals", "sessions", "settings", "syncState", "tasks", "timeTotals"]);
  });

  it("numbers records the way IndexedDB's key generator does: no reuse, not even after clearing", async () => {
    await page.goto(`${browser.origin}/dashboard`);
    const ids = await page.evaluate(async () => {
      const database = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open("ZandrelDB", 80);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const run = (work: (store: IDBObjectStore) => IDBRequest) =>
        new Promise<unknown>((resolve, reject) => {
          const request = work(database.transaction("tasks", "readwrite").objectStore("tasks"));
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      const task = { title: "t", status: "not_started", priority: "medium", dependencies: [] };
      const first = await run((s) => s.add(task));
      const second = await run((s) => s.add(task));
      await run((s) => s.clear());
      const afterClear = await run((s) => s.add(task));
      await run((s) => s.put({ ...task, id: 50 }));
      const afterExplicit = await run((s) => s.add(task));
      database.close();
      return [first, second, afterClear, afterExplicit];
    });
    expect(ids).toEqual([1, 2, 3, 51]);
  });
});

describe("theme before the first paint", () => {
  /** Records the root element's classes at the moment the body is parsed, which is before anything paints. */
  async function classesAtFirstBody() {
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (document.body) {
          (window as unknown as { classesAtBody: string }).classesAtBody = document.documentElement.className;
          observer.disconnect();
        }
      }).observe(document, { childList: true, subtree: true });
    });
  }

  it.each([
    { label: "missing", stored: null, expected: "dark" },
    { label: "empty", stored: "", expected: "dark" },
    { label: "dark", stored: "dark", expected: "dark" },
    { label: "light", stored: "light", expected: "light" },
  ])("with the stored theme $label the root has the class $expected", async ({ stored, expected }) => {
    await page.goto(`${browser.origin}/dashboard`);
    await page.evaluate((value) => {
      if (value === null) localStorage.removeItem("theme");
      else localStorage.setItem("theme", value);
    }, stored);
    await classesAtFirstBody();
    await page.reload();
    const atBody = await page.evaluate(() => (window as unknown as { classesAtBody: string }).classesAtBody);
    expect(atBody.split(" ")).toContain(expected);
    expect(atBody.split(" ").includes("dark")).toBe(expected === "dark");
  });

  it("paints the light palette from the first frame after a reload", async () => {
    await page.goto(`${browser.origin}/dashboard`);
    await page.evaluate(() => localStorage.setItem("theme", "light"));
    await page.reload();
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe("rgb(248, 248, 248)");
  });
});
