import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { axeFindings } from "../support/axe";
import { browserPage } from "../support/browser-page";
import { recordingCompanion } from "../support/recording-companion";
import { readStore } from "../support/seed";
import { toast } from "../support/typing";

// The desktop program's daily backups as the window shows them, in Chromium through a stand-in
// for the program's bridge: a failed one as a toast and an activity entry, the last one on the
// settings screen's data safety panel.
const browser = browserPage({ width: 1280, height: 800 });
const recording = recordingCompanion(browser);
let page: Page;

beforeEach(async () => {
  page = browser.page;
  await page.addInitScript(() => {
    const backups = [{ name: "zandrel-20261215T180000Z.json.gz", createdAt: "2026-12-15T18:00:00Z", size: 900, kept: false, counts: { tasks: 2 } }];
    const channels = new Map<number, { onmessage(message: unknown): void }>();
    let next = 1;
    let watcher: number | undefined;
    Object.assign(window, {
      // What the program would send on the channel the page asked it to watch with.
      hostSays(message: { event: string; name?: string; createdAt?: string }) {
        if (message.event === "written") backups.unshift({ ...backups[0]!, name: message.name!, createdAt: message.createdAt! });
        channels.get(watcher!)!.onmessage(message);
      },
      watching: () => watcher !== undefined,
      __ZANDREL_BRIDGE__: {
        async invoke(command: string, args: { onEvent?: { id: number } }) {
          if (command === "plugin:backup|list") return backups;
          if (command === "plugin:backup|watch") return void (watcher = args.onEvent!.id);
          throw new Error(`${command} not allowed`);
        },
        Channel: class {
          id = next++;
          constructor(public onmessage: (message: unknown) => void) {
            channels.set(this.id, this);
          }
        },
      },
    });
  });
});

const shown = (iso: string) => page.evaluate((t) => new Date(t).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" }), iso);
const hostSays = (message: object) => page.evaluate((m) => (window as unknown as { hostSays(m: object): void }).hostSays(m), message);

describe("the daily backups in the window", () => {
  it.each(["dark", "light"])("shows the last backup and a failed one, and passes axe in the %s theme", async (theme) => {
    await recording.open("/settings", {}, theme);
    const last = page.locator("[data-slot=last-backup]");
    await expect.poll(() => last.textContent()).toBe(`Last backup: ${await shown("2026-12-15T18:00:00Z")}`);
    await page.waitForFunction(() => (window as unknown as { watching(): boolean }).watching());
    await page.waitForFunction(() => document.fonts.status === "loaded");

    const reason = "Failed to write file “zandrel-20261216T180000Z.json.gz.Q1w2E3”: write() failed: No space left on device";
    await hostSays({ event: "failed", reason });
    await toast(page, `Backup failed: ${reason}`).waitFor();
    await expect.poll(async () => readStore<{ action: string; detail: string }>(page, "activityLogs")).toEqual([
      expect.objectContaining({ action: "backup_failed", title: "Automatic backup failed", detail: reason }),
    ]);
    expect(await axeFindings(page)).toEqual([]);

    // A backup written meanwhile shows at once.
    await hostSays({ event: "written", name: "zandrel-20261216T190000Z.json.gz", createdAt: "2026-12-16T19:00:00Z" });
    await expect.poll(() => last.textContent()).toBe(`Last backup: ${await shown("2026-12-16T19:00:00Z")}`);
  });
});
