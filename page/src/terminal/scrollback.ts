// The console's scroll-back: as long as the longest output, so every row of a long listing can be
// scrolled back to (the widget keeps 1,000 rows unless told otherwise, and `tasks` prints one a task).

/**
 * The screen rows that `text` fills at `cols` columns, or a few more, never fewer: escape sequences
 * take no cell, every character from U+1100 on is counted as two cells wide, and a line that does
 * not fit wraps onto the next row.
 */
export function rowsFilled(text: string, cols: number): number {
  let rows = 0;
  let cells = 0;
  // 0: text; 1: after ESC; 2: in a control sequence, up to its final byte.
  let escape = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (escape === 1) escape = code === 0x5b ? 2 : 0;
    else if (escape === 2) {
      if (code >= 0x40 && code <= 0x7e) escape = 0;
    } else if (code === 0x1b) escape = 1;
    else if (code === 0x0a) {
      rows += Math.max(1, Math.ceil(cells / cols));
      cells = 0;
    } else if (code >= 0x20 && (code < 0xdc00 || code > 0xdfff)) {
      // The second half of a surrogate pair is counted with the first.
      cells += code >= 0x1100 ? 2 : 1;
    }
  }
  return rows + Math.ceil(cells / cols);
}

/** The widget's scroll-back, grown (never shrunk) so that all of `text` stays in it once written. */
export function keepEveryRow(terminal: { cols: number; options: { scrollback?: number } }, text: string): void {
  const kept = terminal.options.scrollback ?? 1000;
  // No text of this length can fill more rows than it has characters.
  if (text.length <= kept) return;
  const rows = rowsFilled(text, terminal.cols);
  if (rows > kept) terminal.options.scrollback = rows;
}
