import { afterAll, beforeAll, beforeEach } from "vitest";
import { startCompanionDouble, type CompanionDouble } from "../../page/src/test/companion-double";
import type { BrowserPage } from "./browser-page";
import { seed, type Seed } from "./seed";

export interface RecordingCompanion {
  readonly double: CompanionDouble;
  /** Opens `path` in `browser`'s page with `records` written first and `theme` stored when given. */
  open(path: string, records?: Seed, theme?: string): Promise<void>;
}

/**
 * Registers the hooks of a file whose screens, in `browser`, write to the recording companion: one
 * double for the file, its requests emptied before each test. It has no snapshot to give: the
 * tests look at what the screens send, not at records the server lacks.
 */
export function recordingCompanion(browser: BrowserPage): RecordingCompanion {
  let double: CompanionDouble;
  beforeAll(async () => {
    double = await startCompanionDouble();
    double.snapshot = { status: 503, body: {} };
  });
  afterAll(() => double?.close());
  beforeEach(() => {
    double.requests.length = 0;
  });
  return {
    get double() {
      return double;
    },
    async open(path, records = {}, theme) {
      const { page } = browser;
      await page.goto(`${browser.origin}${path}`);
      await seed(page, { ...records, settings: [...(records.settings ?? []), { id: 99, key: "serverPort", value: double.port }] });
      if (theme) await page.evaluate((t) => localStorage.setItem("theme", t), theme);
      await page.reload();
      await page.locator("[data-slot=content]").waitFor();
    },
  };
}
