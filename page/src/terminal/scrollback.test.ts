import { Terminal } from "@xterm/headless";
import { describe, expect, it } from "vitest";
import { keepEveryRow, rowsFilled } from "./scrollback";

const cols = 40;
const written = (terminal: Terminal, text: string) => new Promise<void>((resolve) => terminal.write(text, resolve));
const lineText = (terminal: Terminal, y: number) => terminal.buffer.active.getLine(y)!.translateToString(true);

/** The rows the widget itself fills with `text`, written from the top of an empty screen. */
async function rowsTheWidgetFills(text: string) {
  const terminal = new Terminal({ cols, rows: 10, scrollback: 10_000, allowProposedApi: true });
  await written(terminal, text);
  const { baseY, cursorY, cursorX } = terminal.buffer.active;
  terminal.dispose();
  // The row the cursor stands on counts once something is written on it.
  return baseY + cursorY + (cursorX > 0 ? 1 : 0);
}

describe("rowsFilled", () => {
  it.each([
    ["one short line", "abc\r\n", "exact"],
    ["empty lines", "\r\n\r\n\r\n", "exact"],
    ["text after the last line break", "abc\r\nde", "exact"],
    ["colours take no cell", `\x1b[36m\x1b[1m${"x".repeat(cols)}\x1b[0m\r\n`, "exact"],
    ["a line exactly as wide as the screen", `${"x".repeat(cols)}\r\n${"y".repeat(cols)}`, "exact"],
    ["a line that wraps twice", `${"x".repeat(2 * cols + 1)}\r\n`, "exact"],
    ["wide characters", `${"漢".repeat(cols / 2 + 1)}\r\n`, "exact"],
    ["characters outside the basic plane", `${"😀".repeat(cols / 2 + 1)}\r\n`, "at least"],
    ["narrow characters above U+1100 (counted as wide)", `${"─".repeat(cols)}\r\n`, "at least"],
  ])("%s", async (_name, text, kind) => {
    const actual = await rowsTheWidgetFills(text);
    if (kind === "exact") expect(rowsFilled(text, cols)).toBe(actual);
    else expect(rowsFilled(text, cols)).toBeGreaterThanOrEqual(actual);
  });
});

describe("keepEveryRow", () => {
  /** A listing longer than the widget's own scroll-back of 1,000 rows, some rows wrapping. */
  const listing = Array.from({ length: 2_500 }, (_, i) => `  \x1b[36m#${i + 1}\x1b[0m ${i % 7 === 0 ? "漢字".repeat(cols) : `Task ${i + 1}`}\r\n`).join("");

  it("grows the scroll-back so that the first row of a long output stays", async () => {
    const terminal = new Terminal({ cols, rows: 10, allowProposedApi: true });
    await written(terminal, "ZANDREL_OS@Operator-01$ tasks\r\n");
    keepEveryRow(terminal, listing);
    await written(terminal, listing);
    expect(lineText(terminal, 0)).toBe("ZANDREL_OS@Operator-01$ tasks");
    expect(lineText(terminal, 1)).toMatch(/^ {2}#1 漢字/);
    // The widget's own 1,000 rows would have lost all of it but its end.
    const plain = new Terminal({ cols, rows: 10, allowProposedApi: true });
    await written(plain, listing);
    expect(lineText(plain, 0)).not.toMatch(/#1 /);
    terminal.dispose();
    plain.dispose();
  });

  it("never shrinks it, and leaves it alone for short output", () => {
    const terminal = new Terminal({ cols, rows: 10, allowProposedApi: true });
    keepEveryRow(terminal, "help\r\n".repeat(100));
    expect(terminal.options.scrollback).toBe(1000);
    keepEveryRow(terminal, listing);
    const grown = terminal.options.scrollback!;
    expect(grown).toBeGreaterThan(2_500);
    keepEveryRow(terminal, "x\r\n".repeat(1_500));
    expect(terminal.options.scrollback).toBe(grown);
    terminal.dispose();
  });
});
