// Takes screenshots of the frame, the terminal, the task, project, analytics and administration screens and the graph in both themes at 1280 × 800, 1024 × 700 and
// 390 × 844, with timers, notifications and keyboard focus, into build/screenshots. For looking at,
// not for asserting.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { launchChromium } from "../e2e/support/chromium";
import { startPageServer } from "../e2e/support/page-server";
import { repositoryRoot } from "../e2e/support/paths";
import { seed, task } from "../e2e/support/seed";

const out = join(repositoryRoot, "build/screenshots");
mkdirSync(out, { recursive: true });
const server = await startPageServer();
const browser = await launchChromium();
try {
  for (const theme of ["dark", "light"] as const) {
    for (const [label, width, height] of [["desktop", 1280, 800], ["laptop", 1024, 700], ["mobile", 390, 844]] as const) {
      const page = await browser.newPage({ viewport: { width, height } });
      await page.goto(`${server.origin}/dashboard`);
      await page.evaluate((t) => localStorage.setItem("theme", t), theme);
      const now = Date.now();
      await seed(page, {
        projects: [
          { id: 1, name: "Atlas", color: "#00fbfb", type: "active_project", description: "The **launch** of the new atlas.", createdAt: now },
          { id: 2, name: "Borealis", color: "#ff00ff", type: "active_project", createdAt: now },
          { id: 3, name: "Someday maybe", color: "#ffeb3b", type: "project_idea", createdAt: now },
        ],
        tasks: [
          task(1, {
            title: "Write the launch report",
            status: "in_progress",
            projectId: 1,
            description: "## Goals\n\n- [x] outline\n- [ ] draft\n\nSee [the docs](https://example.com).",
            dependencies: [3],
            links: [{ label: "Design notes", url: "https://notes.example.com" }],
            tags: ["writing"],
            estimatedTime: 5_400_000,
          }),
          task(2, { title: "Review pull requests", status: "in_progress" }),
          task(3, { title: "Plan the sprint", status: "paused" }),
          task(4, { title: "Print the maps", status: "blocked", projectId: 2, dependencies: [1] }),
          task(5, { title: "Ship", status: "not_started", projectId: 2, dependencies: [4, 2] }),
          task(6, { title: "Survey", status: "done", projectId: 1 }),
        ],
        sessions: [
          { id: 1, taskId: 1, start: now - 3_723_000 },
          { id: 2, taskId: 2, start: now - 125_000 },
          { id: 3, taskId: 3, start: now - 900_000, end: now - 300_000 },
          // A month of closed sessions of every length, for the analytics screens.
          ...Array.from({ length: 45 }, (_, i) => {
            const start = now - ((i * 37) % 30) * 86_400_000 - ((i * 7) % 10) * 3_600_000 - 86_400_000;
            return { id: 10 + i, taskId: 1 + (i % 6), start, end: start + ((i * 13) % 24) * 600_000 + 300_000 };
          }),
        ],
        activityLogs: [
          { id: 1, action: "task_created", title: "Created: Write the launch report", entityType: "task", entityId: 1, createdAt: now - 7_200_000 },
          { id: 2, action: "timer_started", title: "Started: Write the launch report", detail: "From the **dashboard**", entityType: "task", entityId: 1, createdAt: now - 3_723_000 },
          { id: 3, action: "task_completed", title: "Completed: Survey", entityType: "task", entityId: 6, createdAt: now - 600_000 },
        ],
        notifications: [
          { id: 1, title: "Task Created", message: "New task: Plan the sprint", type: "success", read: false, createdAt: now - 120_000 },
          { id: 2, title: "Task Reminder", message: "You are working on: Write the launch report (Atlas)", type: "info", read: true, createdAt: now - 7_200_000 },
        ],
      });
      await page.reload();
      await page.waitForSelector("[data-timer-entry]");
      await page.waitForTimeout(300);
      const shot = (name: string) => page.screenshot({ path: join(out, `${theme}-${label}-${name}.png`) });
      await shot("frame");
      if (label !== "mobile") {
        await page.getByRole("button", { name: "Switch to expanded mode" }).click();
        await page.waitForTimeout(200);
        await shot("expanded");
        await page.getByRole("button", { name: "Notifications" }).click();
        await page.waitForTimeout(200);
        await shot("notifications");
        await page.keyboard.press("Escape");
        await page.getByRole("combobox", { name: "Quick search" }).pressSequentially("r");
        await page.keyboard.press("ArrowDown");
        await page.keyboard.press("ArrowDown");
        await page.waitForTimeout(100);
        await shot("search");
        await page.keyboard.press("Escape");
        await page.keyboard.press("Tab");
        await shot("focus");
        await page.getByRole("button", { name: "Switch to carousel mode" }).click();
        await page.goto(`${server.origin}/no/such/place`);
        await page.waitForTimeout(200);
        await shot("not-found");
      }
      for (const [path, name] of [
        ["/tasks/1", "task-detail"],
        ["/tasks/new", "task-form"],
        ["/tasks/bulk", "bulk"],
        ["/projects", "projects"],
        ["/projects/new", "project-form"],
        ["/projects/1", "project-detail"],
        ["/settings", "settings"],
        ["/archive", "archive"],
        ["/activity", "activity"],
        ["/analytics", "analytics"],
        ["/analytics/timeline", "timeline"],
        ["/dependencies", "graph"],
      ] as const) {
        await page.goto(`${server.origin}${path}`);
        await page.waitForTimeout(800);
        // The analytics screens are long: the whole page.
        await page.screenshot({ path: join(out, `${theme}-${label}-${name}.png`), fullPage: path.startsWith("/analytics") });
      }
      await page.locator('.react-flow__node[data-id="4"]').click();
      await page.waitForTimeout(300);
      await shot("graph-panel");
      await page.goto(`${server.origin}/dashboard`);
      await page.waitForSelector("[data-timer-entry]");
      await page.keyboard.press("Control+k");
      await page.waitForSelector(".xterm-rows");
      await page.keyboard.type("help");
      await page.keyboard.press("Enter");
      await page.keyboard.type("task 1");
      await page.keyboard.press("Enter");
      await page.waitForTimeout(500);
      await shot("terminal");
      await page.keyboard.press("Escape");
      if (label === "mobile") {
        await page.getByRole("button", { name: "Toggle Sidebar" }).click();
        await page.waitForTimeout(400);
        await shot("sidebar");
      }
      await page.close();
    }
  }
  console.log(`screenshots in ${out}`);
} finally {
  await browser.close();
  await server.stop();
}
