// The typed line of the console as a shell edits it: a text and a cursor inside it, the keys that
// move or cut, and what to write so the screen follows.

export interface Line {
  readonly text: string;
  /** Characters before the cursor. */
  readonly cursor: number;
}

export const emptyLine: Line = { text: "", cursor: 0 };

const wordBefore = /\S*\s*$/;

/** Each editing key's sequences (both cursor-key modes where a widget may send either) and its effect. */
const editingKeys: readonly { sequences: readonly string[]; edit: (line: Line) => Line }[] = [
  { sequences: ["\x1b[D", "\x1bOD"], edit: ({ text, cursor }) => ({ text, cursor: Math.max(0, cursor - 1) }) },
  { sequences: ["\x1b[C", "\x1bOC"], edit: ({ text, cursor }) => ({ text, cursor: Math.min(text.length, cursor + 1) }) },
  { sequences: ["\x1b[H", "\x1bOH", "\x1b[1~", "\x01"], edit: ({ text }) => ({ text, cursor: 0 }) },
  { sequences: ["\x1b[F", "\x1bOF", "\x1b[4~", "\x05"], edit: ({ text }) => ({ text, cursor: text.length }) },
  // Backspace: the character before the cursor.
  { sequences: ["\x7f", "\b"], edit: ({ text, cursor }) => (cursor ? { text: text.slice(0, cursor - 1) + text.slice(cursor), cursor: cursor - 1 } : { text, cursor }) },
  // Delete: the character under the cursor.
  { sequences: ["\x1b[3~"], edit: ({ text, cursor }) => ({ text: text.slice(0, cursor) + text.slice(cursor + 1), cursor }) },
  // Ctrl+U: everything before the cursor.
  { sequences: ["\x15"], edit: ({ text, cursor }) => ({ text: text.slice(cursor), cursor: 0 }) },
  // Ctrl+W: the word before the cursor, with the spaces after it.
  {
    sequences: ["\x17"],
    edit: ({ text, cursor }) => {
      const start = cursor - wordBefore.exec(text.slice(0, cursor))![0].length;
      return { text: text.slice(0, start) + text.slice(cursor), cursor: start };
    },
  },
];

const editingKeyTable = new Map(editingKeys.flatMap(({ sequences, edit }) => sequences.map((sequence) => [sequence, edit] as const)));

/** The line after an editing key, or nothing when `key` is none. */
export function editLine(line: Line, key: string): Line | undefined {
  return editingKeyTable.get(key)?.(line);
}

/** The line with `text` typed at the cursor. */
export function insertAt(line: Line, text: string): Line {
  return { text: line.text.slice(0, line.cursor) + text + line.text.slice(line.cursor), cursor: line.cursor + text.length };
}

/**
 * What to write to turn the screen's `before` into `after`: back to where they first differ, the new
 * rest, blanks over what is left of the old one, and back to the new cursor. The cursor moves left
 * with backspaces and right by writing the characters it passes.
 */
export function redraw(before: Line, after: Line): string {
  if (before.text === after.text) {
    return after.cursor < before.cursor ? "\b".repeat(before.cursor - after.cursor) : after.text.slice(before.cursor, after.cursor);
  }
  let same = 0;
  while (same < before.text.length && same < after.text.length && before.text[same] === after.text[same]) same++;
  const to = before.cursor > same ? "\b".repeat(before.cursor - same) : before.text.slice(before.cursor, same);
  const blanks = Math.max(0, before.text.length - after.text.length);
  return `${to}${after.text.slice(same)}${" ".repeat(blanks)}${"\b".repeat(blanks + after.text.length - after.cursor)}`;
}
