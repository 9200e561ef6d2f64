import type { Locator, Page } from "playwright-core";

/** Replaces a field's text the way a user does: click into it, select all, delete, type key by key. */
export async function typeInto(field: Locator, text: string): Promise<void> {
  await field.click();
  await field.press("ControlOrMeta+a");
  await field.press("Delete");
  if (text) await field.pressSequentially(text);
}

/** The toast that says `text` (an activity list may show the same words). */
export function toast(page: Page, text: string): Locator {
  return page.locator("[data-sonner-toast]", { hasText: text }).first();
}
