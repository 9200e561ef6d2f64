import { describe, expect, it } from "vitest";
import { contrast, readableText } from "./readable-color";

const rgb = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as unknown as [number, number, number];
const halves = (value: string) => /^light-dark\((#[0-9a-f]{6}), (#[0-9a-f]{6})\)$/.exec(value)!.slice(1) as [string, string];

describe("readableText", () => {
  const accents = ["#de8eff", "#00fbfb", "#69fd5d", "#ff6e84", "#ff00ff", "#ffeb3b", "#484847", "#b90afc", "#0000ff", "#ffffff", "#000000"];

  it.each(accents)("%s reads at 4.5:1 or better on every surface of both themes", (accent) => {
    const [light, dark] = halves(readableText(accent));
    for (const surface of ["#ffffff", "#f8f8f8", "#f0f0f0", "#e8e8e8"]) expect(contrast(rgb(light), rgb(surface))).toBeGreaterThanOrEqual(4.5);
    for (const surface of ["#0e0e0e", "#131313", "#1a1a1a", "#20201f", "#262626"]) expect(contrast(rgb(dark), rgb(surface))).toBeGreaterThanOrEqual(4.5);
  });

  it("keeps a colour that already reads well, and changes one that does not", () => {
    expect(halves(readableText("#00fbfb"))[1]).toBe("#00fbfb");
    expect(halves(readableText("#de8eff"))[1]).toBe("#de8eff");
    expect(halves(readableText("#484847"))[1]).not.toBe("#484847");
    expect(halves(readableText("#00fbfb"))[0]).not.toBe("#00fbfb");
  });

  it("uses the dark colour in the dark half, and leaves anything but #rrggbb as it is", () => {
    expect(halves(readableText("#b90afc", "#de8eff"))[1]).toBe("#de8eff");
    expect(readableText("var(--primary)")).toBe("var(--primary)");
  });
});
