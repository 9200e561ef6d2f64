import { describe, expect, it } from "vitest";
import { paintingOf } from "./painting";

describe("painting", () => {
  it.each([
    ["software", "software"],
    ["gpu", "gpu"],
    [undefined, "gpu"],
    ["Software", "gpu"],
    [1, "gpu"],
  ])("the host saying %j is taken as %s", (said, painting) => {
    expect(paintingOf(said)).toBe(painting);
  });
});
