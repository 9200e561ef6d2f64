import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";

/** The rule sets every run checks: WCAG 2.0, 2.1 and 2.2 at levels A and AA (2.2's target size is in `wcag22aa`). */
export const wcagTags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

/**
 * Serious and critical axe findings, one line each: inside `include` (the screen's content by
 * default), or everywhere but `exclude`.
 */
export async function axeFindings(page: Page, region: { include: string } | { exclude: string } = { include: "[data-slot=content]" }): Promise<string[]> {
  // A dialog or toast still fading or zooming in has not reached the colours it is seen in.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity));
  const builder = new AxeBuilder({ page }).options({
    runOnly: { type: "tag", values: wcagTags },
    // axe ships this WCAG 2.1 rule as experimental, which the tags alone leave out.
    rules: { "label-content-name-mismatch": { enabled: true } },
  });
  const result = await ("include" in region ? builder.include(region.include) : builder.exclude(region.exclude)).analyze();
  return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}
