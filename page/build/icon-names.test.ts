import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { collectIconNames } from "./icon-names";

const root = mkdtempSync(join(tmpdir(), "icon-names-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));

describe("collectIconNames", () => {
  it("takes the names an <Icon> or an icon table may show, and nothing else", () => {
    mkdirSync(join(root, "screens"));
    writeFileSync(
      join(root, "screens", "Screen.tsx"),
      `export const Screen = ({ open, theme }) => (
        <div>
          <Icon name="search" />
          <Icon name={open ? "expand_less" : "expand_more"} />
          <Icon name={theme === "dark" ? "light_mode" : "dark_mode"} />
          <Tile trendIcon="bolt" className="size-8" label="not_an_icon" />
        </div>
      );`,
    );
    writeFileSync(
      join(root, "styles.ts"),
      `export const styles = { done: { icon: "check_circle", color: "#69fd5d" }, size: { icon: "size-8" } };
       export const toast = () => new Notification("t", { icon: "/favicon.svg" });`,
    );
    // Tests are not the page.
    writeFileSync(join(root, "styles.test.ts"), `const x = { icon: "only_in_a_test" };`);

    const names = collectIconNames(root);
    expect([...names.keys()].sort()).toEqual(["bolt", "check_circle", "dark_mode", "expand_less", "expand_more", "light_mode", "search"]);
    expect(names.get("expand_less")).toBe(`${join("screens", "Screen.tsx")}:4`);
  });
});
