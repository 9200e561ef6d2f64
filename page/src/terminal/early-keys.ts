// Keys pressed while the console is still loading, as the terminal widget would have delivered
// them, so that nothing a quick typist types after opening it is lost.

interface Key {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

const namedKeys: Readonly<Record<string, string>> = {
  Enter: "\r",
  Backspace: "\x7f",
  Tab: "\t",
  Delete: "\x1b[3~",
  ArrowUp: "\x1b[A",
  ArrowDown: "\x1b[B",
  ArrowRight: "\x1b[C",
  ArrowLeft: "\x1b[D",
  Home: "\x1b[H",
  End: "\x1b[F",
};

/** The line-editing Ctrl combinations; Ctrl+K and the rest go on to the page. */
const controlKeys: Readonly<Record<string, string>> = { a: "\x01", e: "\x05", u: "\x15", w: "\x17" };

/** What the widget would send for this key press, or nothing for a key the console does not take. */
export function terminalData(event: Key): string | undefined {
  if (event.metaKey || event.altKey) return undefined;
  if (event.ctrlKey) return controlKeys[event.key];
  if (event.key.length === 1) return event.key;
  return namedKeys[event.key];
}
