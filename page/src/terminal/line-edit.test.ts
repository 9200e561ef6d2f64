import { describe, expect, it } from "vitest";
import { Terminal } from "@xterm/headless";
import { terminalData } from "./early-keys";
import { editLine, insertAt, redraw, type Line } from "./line-edit";

/** "ab|c" is the text "abc" with the cursor before "c". */
const at = (marked: string): Line => ({ text: marked.replace("|", ""), cursor: marked.indexOf("|") });

describe("editLine", () => {
  it.each([
    ["ab|c", "\x1b[D", "a|bc"],
    ["|abc", "\x1b[D", "|abc"],
    ["ab|c", "\x1bOC", "abc|"],
    ["abc|", "\x1b[C", "abc|"],
    ["ab|c", "\x01", "|abc"],
    ["ab|c", "\x1b[1~", "|abc"],
    ["a|bc", "\x05", "abc|"],
    ["a|bc", "\x1bOF", "abc|"],
    ["ab|c", "\x7f", "a|c"],
    ["|abc", "\x7f", "|abc"],
    ["a|bc", "\x1b[3~", "a|c"],
    ["abc|", "\x1b[3~", "abc|"],
    ["nav /x|yz", "\x15", "|yz"],
    ["start 12 |--partial", "\x17", "start |--partial"],
    ["start 12  |", "\x17", "start |"],
    ["  |x", "\x17", "|x"],
  ])("%j with %j gives %j", (before, key, after) => expect(editLine(at(before), key)).toEqual(at(after)));

  it("takes no other key", () => {
    for (const key of ["a", "\r", "\t", "\x1b[A", "\x03"]) expect(editLine(at("a|b"), key)).toBeUndefined();
  });

  it("inserts at the cursor", () => expect(insertAt(at("nav /|tasks"), "x/")).toEqual(at("nav /x/|tasks")));
});

describe("redraw", () => {
  // The screen after drawing `before` and then `redraw(before, after)` shows `after` with its cursor.
  it.each([
    ["abc|", "ab|"],
    ["ab|c", "a|c"],
    ["|abc", "abc|"],
    ["abc|", "a|bc"],
    ["a|bc", "aX|bc"],
    ["start 12 |--partial", "start |--partial"],
    ["long text|", "|"],
    ["a|", "abcdef|"],
  ])("%j to %j", async (before, after) => {
    const terminal = new Terminal({ cols: 40, rows: 4, allowProposedApi: true });
    const from = at(before);
    const to = at(after);
    const drawn = `${from.text}${"\b".repeat(from.text.length - from.cursor)}${redraw(from, to)}`;
    await new Promise<void>((resolve) => terminal.write(drawn, resolve));
    const row = terminal.buffer.active.getLine(0)!.translateToString(true).trimEnd();
    expect([row, terminal.buffer.active.cursorX]).toEqual([to.text, to.cursor]);
  });
});

describe("terminalData", () => {
  const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) => terminalData({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  it("gives what the widget would send for the keys the console takes", () => {
    expect([key("a"), key("`"), key(" "), key("Enter"), key("Backspace"), key("ArrowLeft"), key("Home"), key("w", { ctrlKey: true })]).toEqual(["a", "`", " ", "\r", "\x7f", "\x1b[D", "\x1b[H", "\x17"]);
  });
  it("leaves Escape, Ctrl+K, other Ctrl and Alt keys and modifiers to the page", () => {
    expect([key("Escape"), key("k", { ctrlKey: true }), key("k", { metaKey: true }), key("b", { ctrlKey: true }), key("x", { altKey: true }), key("Shift")]).toEqual([undefined, undefined, undefined, undefined, undefined, undefined]);
  });
});
