import { describe, expect, it } from "vitest";
import { collectIconNames } from "../../page/build/icon-names";
import { browserPage } from "../support/browser-page";
import { repositoryRoot } from "../support/paths";
import { join } from "node:path";

// The embedded icon font holds only the icons the code names: each must still draw as one glyph.
const view = browserPage();

describe("the icon font", () => {
  it("draws every icon the code names as a glyph, not as its name", async () => {
    const names = [...collectIconNames(join(repositoryRoot, "page/src")).keys()];
    expect(names.length).toBeGreaterThan(40);
    const { page } = view;
    await page.goto(`${view.origin}/dashboard`);
    await page.locator("[data-slot=content]").waitFor();
    const widths = await page.evaluate(async (names) => {
      const row = (className: string) =>
        names.map((name) => {
          const span = document.createElement("span");
          span.className = className;
          span.style.fontSize = "24px";
          span.textContent = name;
          document.body.append(span);
          return span;
        });
      const icons = row("material-symbols-outlined");
      const texts = row("font-mono");
      await document.fonts.load('24px "Material Symbols Outlined"', names.join(""));
      await document.fonts.ready;
      return names.map((name, i) => ({ name, icon: icons[i]!.getBoundingClientRect().width, text: texts[i]!.getBoundingClientRect().width }));
    }, names);
    // A glyph is one em wide; the name as text is many letters wide.
    const drawnAsText = widths.filter(({ icon, text }) => !(icon > 0 && icon <= 28 && text > 1.5 * icon));
    expect(drawnAsText).toEqual([]);
  });
});
