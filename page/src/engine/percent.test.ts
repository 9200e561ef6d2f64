import { describe, expect, it } from "vitest";
import { wholePercent } from "./percent";

describe("wholePercent", () => {
  it.each([
    [23, 40, 58], // 57.5: a half in decimal that binary holds as 57.4999…
    [29, 200, 15], // 14.5: the same kind of half
    [1, 8, 13], // 12.5: a half binary holds exactly
    [1, 3, 33],
    [2, 3, 67],
    [5, 14, 36],
    [0, 7, 0],
    [7, 7, 100],
    [1, 200, 1], // 0.5
    [1, 201, 0], // 0.497…
    [1_149_999, 2_000_000, 57], // milliseconds just under a half
    [1_150_000, 2_000_000, 58],
    [-1, 8, -12], // -12.5: upward is toward the larger number
    [5, 0, 0],
    [0, 0, 0],
  ])("%i of %i is %i %", (part, whole, percent) => expect(wholePercent(part, whole)).toBe(percent));
});
