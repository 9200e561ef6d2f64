import type { Locator } from "playwright-core";

/** Replaces a field's text the way a user does: click into it, select all, delete, type key by key. */
export async function typeInto(field: Locator, text: string): Promise<void> {
  await field.click();
  await field.press("ControlOrMeta+a");
  await field.press("Delete");
  if (text) await field.pressSequentially(text);
}
