// The terminal in the real program with 10,000 tasks: from the Enter key to the painted frame that
// shows the next prompt, for a few commands, five times each. It prints figures and asserts nothing.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { webdriverProgram } from "../e2e/support/paths";
import { removeTestHome, waitUntil } from "../e2e/support/processes";
import { startWebDriver } from "../e2e/support/webdriver";
import { fillDatabase } from "./data-set";
import { median } from "./process-tree";

const prompt = "ZANDREL_OS@Operator-01$";
const home = mkdtempSync(join(tmpdir(), "zandrel-bench-terminal-"));
const driver = await startWebDriver({ ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") });
try {
  const session = await driver.newSession(webdriverProgram);
  await waitUntil(async () => (await session.url()).endsWith("/dashboard") || undefined, "the dashboard");
  await fillDatabase(session, "10k");
  await session.execute(`document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true })); return null`);
  const lastRow = `return [...document.querySelectorAll(".xterm-rows > div")].map((r) => r.textContent.replace(/\\u00a0/g, " ").trimEnd()).filter((t) => t !== "").at(-1) === arguments[0] || null`;
  await session.until(lastRow, "the prompt", prompt);
  const input = await session.element(".xterm-helper-textarea");

  console.log("terminal in the real program, 10,000 tasks: Enter to the next prompt painted (median of 5)");
  for (const line of ["task 5000", "tasks", "help"]) {
    const times: number[] = [];
    for (let run = 0; run < 5; run++) {
      await session.type(input, line);
      await session.until(lastRow, line, `${prompt} ${line}`);
      // From the Enter key's event to the frame painted after the rows first show the prompt.
      await session.execute(
        `const rows = document.querySelector(".xterm-rows");
         const watched = (window.watchedEnter = { ms: 0, start: 0 });
         const drawn = new MutationObserver(() => {
           const last = [...rows.children].map((r) => r.textContent.replace(/\\u00a0/g, " ").trimEnd()).filter((t) => t !== "").at(-1);
           if (!watched.start || last !== arguments[0]) return;
           drawn.disconnect();
           requestAnimationFrame(() => setTimeout(() => (watched.ms = performance.now() - watched.start), 0));
         });
         drawn.observe(rows, { childList: true, subtree: true, characterData: true });
         window.addEventListener("keydown", () => (watched.start = performance.now()), { once: true, capture: true });
         return null;`,
        prompt,
      );
      await session.type(input, "\uE007");
      times.push(await session.until<number>(`return window.watchedEnter.ms || null`, "the next prompt"));
    }
    console.log(`${line.padEnd(12)} ${median(times).toFixed(0).padStart(5)} ms (${[...times].sort((a, b) => a - b).map((t) => t.toFixed(0)).join(", ")})`);
  }
  await session.close();
} finally {
  await driver.stop();
  await removeTestHome(home);
}
