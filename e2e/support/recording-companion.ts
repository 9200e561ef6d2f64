import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach } from "vitest";
import { startCompanionDouble, type CompanionDouble } from "../../page/src/test/companion-double";
import { seed, type Seed } from "./seed";

/**
 * Registers the hooks of a file whose screens write to the recording companion: one double for the
 * file, its requests emptied before each test. It has no snapshot to give: the tests look at what
 * the screens send, not at records the server lacks.
 */
export function recordingCompanion(): { readonly double: CompanionDouble } {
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
  };
}

/** Opens `path` with `records` written first, the page's writes going to `companion`, and `theme` stored when given. */
export async function openWithCompanion(page: Page, url: string, companion: CompanionDouble, records: Seed = {}, theme?: string): Promise<void> {
  await page.goto(url);
  await seed(page, { ...records, settings: [...(records.settings ?? []), { id: 99, key: "serverPort", value: companion.port }] });
  if (theme) await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
  await page.locator("[data-slot=content]").waitFor();
}
