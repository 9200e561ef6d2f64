// Administration in the real program (WebKitGTK, under WebKitWebDriver): seeding the demo data
// from the settings screen, from the confirming click until the dashboard is drawn again after
// the reload; and the activity log with 100 entries, opened and scrolled to its end. It prints
// figures and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver, type WebDriverSession } from "../e2e/support/webdriver";

const home = mkdtempSync(join(tmpdir(), "zandrel-bench-admin-"));
const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });

const ms = (label: string, value: number) => console.log(`${label.padEnd(48)} ${String(value).padStart(7)} ms`);
const until = (session: WebDriverSession, script: string, what: string) =>
  waitUntil(() => session.execute<boolean | null>(script).then((v) => v ?? undefined), what, 60_000);
const clickButton = (session: WebDriverSession, text: string) =>
  session.execute(`const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]); b.click(); return null`, text);

try {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");

  console.log("administration in the real program");
  // The first run also sets up audio for the first sound cue; on a fresh home that includes
  // GStreamer's scan of its plugins (about a second here), which later starts find cached.
  for (let run = 1; run <= 3; run++) {
    await session.navigate("zandrel://localhost/settings");
    await until(session, `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "SEED_DATABASE") || null`, "the settings screen");
    await clickButton(session, "SEED_DATABASE");
    await until(session, `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Confirm Seed") || null`, "the dialog");
    // Marks the document: the reload replaces it.
    await session.execute(`document.documentElement.dataset.before = "reload"; return null`);
    const start = Date.now();
    await clickButton(session, "Confirm Seed");
    await until(session, `return !document.documentElement.dataset.before || null`, "the reload");
    const reloaded = Date.now() - start;
    await until(session, `return (!document.documentElement.dataset.before && location.pathname === "/dashboard" && document.querySelectorAll("[data-slot=task-card]").length >= 9) || null`, "the seeded dashboard");
    ms(`seeding, click to dashboard drawn (run ${run})`, Date.now() - start);
    ms(`  of which until the reload began`, reloaded);
  }

  const written = await session.executeAsync<string>(`
    const done = arguments[arguments.length - 1];
    const request = indexedDB.open("ZandrelDB");
    request.onsuccess = () => {
      const tx = request.result.transaction("activityLogs", "readwrite");
      const now = Date.now();
      for (let i = 0; i < 100; i++)
        tx.objectStore("activityLogs").add({ action: ["task_created", "timer_started", "status_changed", "tag_added"][i % 4], title: "Event " + i, detail: "Changed **status** to *done*", entityType: "task", entityId: i, createdAt: new Date(now - i * 60000) });
      tx.oncomplete = () => done("written");
      tx.onerror = () => done(String(tx.error));
    };`);
  if (written !== "written") throw new Error(written);
  await session.navigate("zandrel://localhost/dashboard");
  await until(session, `return document.querySelectorAll("[data-slot=task-card]").length > 0 || null`, "the dashboard");
  let start = Date.now();
  await session.execute(`history.pushState({}, "", "/activity"); dispatchEvent(new PopStateEvent("popstate")); return null`);
  await until(session, `return document.querySelectorAll("li[data-action]").length >= 50 || null`, "the first 50 entries");
  ms("activity log, 100 entries: first 50 drawn", Date.now() - start);
  start = Date.now();
  await session.execute(`scrollTo(0, document.documentElement.scrollHeight); return null`);
  await until(session, `return document.querySelectorAll("li[data-action]").length >= 100 || null`, "all entries");
  await session.execute(`scrollTo(0, document.documentElement.scrollHeight); return null`);
  ms("activity log: scrolled to the end, all drawn", Date.now() - start);
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
