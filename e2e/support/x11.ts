import { execFileSync } from "node:child_process";

export interface TopLevelWindow {
  id: string;
  title: string;
  properties: string;
}

/** The shown X11 windows of `wmClass`, read with xwininfo and xprop (GTK's hidden leader window is left out). */
export function windowsOfClass(wmClass: string): TopLevelWindow[] {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const windows: TopLevelWindow[] = [];
  for (const line of tree.split("\n")) {
    const match = line.match(/^\s*(0x[0-9a-f]+) "([^"]*)": \("([^"]*)" "([^"]*)"\)/);
    if (!match || (match[3] !== wmClass && match[4] !== wmClass)) continue;
    try {
      const state = execFileSync("xwininfo", ["-id", match[1]!], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
      if (!/Map State: IsViewable/.test(state)) continue;
      const properties = execFileSync("xprop", ["-id", match[1]!], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
      windows.push({ id: match[1]!, title: match[2]!, properties });
    } catch {
      // Gone since the tree was read (a program that was ending): not shown.
    }
  }
  return windows;
}
