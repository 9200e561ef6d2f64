import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";

/**
 * Serious and critical axe findings, one line each: inside `include` (the screen's content by
 * default), or everywhere but `exclude`.
 */
export async function axeFindings(page: Page, region: { include: string } | { exclude: string } = { include: "[data-slot=content]" }): Promise<string[]> {
  const builder = new AxeBuilder({ page });
  const result = await ("include" in region ? builder.include(region.include) : builder.exclude(region.exclude)).analyze();
  return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}
