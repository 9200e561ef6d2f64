import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { launchChromium } from "./chromium";
import { startPageServer } from "./page-server";

export interface BrowserPage {
  readonly page: Page;
  /** The origin that serves the built page. */
  readonly origin: string;
}

/**
 * Registers the hooks of a file of browser tests: one page server and one Chromium for the file,
 * a fresh context (empty storage) and page for each test.
 */
export function browserPage(viewport = { width: 1280, height: 800 }): BrowserPage {
  let server: Awaited<ReturnType<typeof startPageServer>>;
  let browser: Browser;
  let context: BrowserContext;
  let page: Page;
  beforeAll(async () => {
    server = await startPageServer();
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });
  beforeEach(async () => {
    context = await browser.newContext({ viewport });
    page = await context.newPage();
  });
  afterEach(() => context.close());
  return {
    get page() {
      return page;
    },
    get origin() {
      return server.origin;
    },
  };
}
