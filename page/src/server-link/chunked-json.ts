// Reads a large JSON object whose members are lists (the companion server's snapshot) without
// holding the main thread for long: every list element is parsed on its own, and the reading
// pauses for other work every few milliseconds.

export const yieldToMain = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const sliceMs = 8;

/** Returns a function that pauses for other work once `sliceMs` have passed since the last pause. */
export function pacer(): () => Promise<void> {
  let sliceStart = performance.now();
  return async () => {
    if (performance.now() - sliceStart < sliceMs) return;
    await yieldToMain();
    sliceStart = performance.now();
  };
}

const decodeSlice = 256 * 1024;

/** A response's text, decoded as it arrives rather than all at once. */
export async function readText(response: Response): Promise<string> {
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const maybePause = pacer();
  let text = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    // A part may be the whole body: it is decoded a slice at a time.
    for (let at = 0; at < value.length; at += decodeSlice) {
      text += decoder.decode(value.subarray(at, at + decodeSlice), { stream: true });
      await maybePause();
    }
  }
}

function skipSpace(text: string, at: number): number {
  while (at < text.length && (text[at] === " " || text[at] === "\n" || text[at] === "\r" || text[at] === "\t")) at++;
  return at;
}

/** The index just after the JSON value that starts at `at` (checked when it is parsed). */
function valueEnd(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 34 /* " */) {
      for (i++; i < text.length && text.charCodeAt(i) !== 34; i++) if (text.charCodeAt(i) === 92 /* \ */) i++;
      if (depth === 0) return i + 1;
    } else if (c === 123 || c === 91 /* { [ */) depth++;
    else if (c === 125 || c === 93 /* } ] */) {
      if (depth === 0) return i;
      if (--depth === 0) return i + 1;
    } else if (depth === 0 && (c === 44 /* , */ || c === 32 || c === 10 || c === 13 || c === 9)) return i;
  }
  return text.length;
}

function expect(text: string, at: number, char: string): number {
  if (text[at] !== char) throw new SyntaxError(`expected ${char} at ${at} of the snapshot`);
  return at + 1;
}

/** Parses `text`, a JSON object; members whose value is a list are parsed element by element. */
export async function parseInSlices(text: string): Promise<unknown> {
  const result: Record<string, unknown> = {};
  const maybePause = pacer();
  let at = expect(text, skipSpace(text, 0), "{");
  at = skipSpace(text, at);
  if (text[at] === "}") return checkEnd(text, at + 1, result);
  for (;;) {
    const keyEnd = valueEnd(text, at);
    const key: unknown = JSON.parse(text.slice(at, keyEnd));
    if (typeof key !== "string") throw new SyntaxError("a snapshot member name is not text");
    at = skipSpace(text, expect(text, skipSpace(text, keyEnd), ":"));
    if (text[at] === "[") {
      const list: unknown[] = [];
      at = skipSpace(text, at + 1);
      if (text[at] === "]") at++;
      else
        for (;;) {
          const end = valueEnd(text, at);
          list.push(JSON.parse(text.slice(at, end)));
          at = skipSpace(text, end);
          if (text[at] === "]") {
            at++;
            break;
          }
          at = skipSpace(text, expect(text, at, ","));
          await maybePause();
        }
      define(result, key, list);
    } else {
      const end = valueEnd(text, at);
      define(result, key, JSON.parse(text.slice(at, end)));
      at = end;
    }
    at = skipSpace(text, at);
    if (text[at] === "}") return checkEnd(text, at + 1, result);
    at = skipSpace(text, expect(text, at, ","));
  }
}

/** An own member, as JSON.parse makes it (a member named "__proto__" included). */
function define(object: Record<string, unknown>, key: string, value: unknown) {
  Object.defineProperty(object, key, { value, enumerable: true, writable: true, configurable: true });
}

function checkEnd(text: string, at: number, result: Record<string, unknown>): Record<string, unknown> {
  if (skipSpace(text, at) !== text.length) throw new SyntaxError("text after the snapshot");
  return result;
}
