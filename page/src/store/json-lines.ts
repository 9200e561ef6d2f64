// Where things are in a JSON text, for messages a person can act on: the line a value starts on,
// and the line and cause of a syntax error. The engine's own parser says neither the same way in
// every browser.

export type JsonPath = readonly (string | number)[];

export class JsonSyntaxError extends Error {
  constructor(
    readonly line: number,
    readonly reason: string,
  ) {
    super(`line ${line}: ${reason}`);
  }
}

const stringToken = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const numberToken = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const whitespace = /[ \t\n\r]*/y;

function lineAt(text: string, offset: number): number {
  let line = 1;
  for (let i = text.indexOf("\n"); i !== -1 && i < offset; i = text.indexOf("\n", i + 1)) line++;
  return line;
}

const byteOrderMark = "\ufeff";

/** A character as a message names it: invisible ones by their name or code point. */
function characterName(char: string, article: boolean): string {
  if (char === byteOrderMark) return article ? "a byte order mark" : "byte order mark";
  const code = char.codePointAt(0)!;
  if (/[\p{Cc}\p{Cf}\p{Z}\p{Cs}]/u.test(char) && char !== " ") return `U+${code.toString(16).toUpperCase().padStart(4, "0")}`;
  return `'${char}'`;
}

const found = Symbol("found");

/** Walks the text's values depth first; `visit` sees each value's path and offset and may end the walk by returning true. */
function walk(text: string, visit: (path: (string | number)[], offset: number) => boolean): void {
  let at = 0;
  const path: (string | number)[] = [];
  const fail = (reason: string): never => {
    throw new JsonSyntaxError(lineAt(text, at), reason);
  };
  const skip = () => {
    whitespace.lastIndex = at;
    whitespace.exec(text);
    at = whitespace.lastIndex;
  };
  // "found the end of the file", "unexpected end of the file".
  const describe = () => (at >= text.length ? "the end of the file" : characterName(String.fromCodePoint(text.codePointAt(at)!), true));
  const unexpected = () => `unexpected ${at >= text.length ? "end of the file" : characterName(String.fromCodePoint(text.codePointAt(at)!), false)}`;
  const token = (pattern: RegExp): string | undefined => {
    pattern.lastIndex = at;
    const match = pattern.exec(text);
    if (!match) return undefined;
    at = pattern.lastIndex;
    return match[0];
  };
  const expect = (char: string, after: string) => {
    skip();
    if (text[at] !== char) fail(`expected '${char}' ${after}, found ${describe()}`);
    at++;
  };
  const value = (): void => {
    skip();
    if (visit(path, at)) throw found;
    const char = text[at];
    if (char === "{") {
      at++;
      skip();
      if (text[at] === "}") return void at++;
      for (;;) {
        skip();
        const key = token(stringToken);
        if (key === undefined) fail(`expected a member name in quotes, found ${describe()}`);
        expect(":", "after a member name");
        path.push(JSON.parse(key!) as string);
        value();
        path.pop();
        skip();
        if (text[at] === ",") at++;
        else return expect("}", "or ',' after a member");
      }
    }
    if (char === "[") {
      at++;
      skip();
      if (text[at] === "]") return void at++;
      for (let index = 0; ; index++) {
        path.push(index);
        value();
        path.pop();
        skip();
        if (text[at] === ",") at++;
        else return expect("]", "or ',' after an element");
      }
    }
    if (char === '"') {
      if (token(stringToken) === undefined) fail("a text value is not closed, or holds a character that must be escaped");
      return;
    }
    if (token(numberToken) !== undefined) return;
    for (const literal of ["true", "false", "null"]) {
      if (text.startsWith(literal, at)) return void (at += literal.length);
    }
    fail(unexpected());
  };
  try {
    value();
    skip();
    if (at < text.length) fail(`${unexpected()} after the end of the data`);
  } catch (error) {
    if (error !== found) throw error;
  }
}

/** The syntax error of a text that is not JSON, or nothing for one that is. */
export function jsonSyntaxError(text: string): JsonSyntaxError | undefined {
  try {
    walk(text, () => false);
    return undefined;
  } catch (error) {
    if (error instanceof JsonSyntaxError) return error;
    throw error;
  }
}

/**
 * The line (from 1) where the value at `target` starts; for a value that is not there, the line of
 * the nearest value that holds its place (the record missing a field), and 1 at worst.
 */
export function lineOf(text: string, target: JsonPath): number {
  let line = 1;
  try {
    walk(text, (path, offset) => {
      if (path.length > target.length || path.some((part, i) => part !== target[i])) return false;
      line = lineAt(text, offset);
      return path.length === target.length;
    });
  } catch {
    // A path past a syntax error: the nearest line found will do.
  }
  return line;
}

/** The text of the number at `target`, as the file writes it, or nothing when no number is there. */
export function numberTextAt(text: string, target: JsonPath): string | undefined {
  let number: string | undefined;
  try {
    walk(text, (path, offset) => {
      if (path.length !== target.length || path.some((part, i) => part !== target[i])) return false;
      numberToken.lastIndex = offset;
      number = numberToken.exec(text)?.[0];
      return true;
    });
  } catch {
    // A syntax error before it: no number to show.
  }
  return number;
}

/**
 * The line of the first list or object that opens more than `limit` levels deep, or nothing.
 * Read without recursion, so that any depth is found before a parser or a walk meets it.
 */
export function lineNestedDeeperThan(text: string, limit: number): number | undefined {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const char = text[i];
    if (inString) {
      if (char === "\\") i++;
      else if (char === '"') inString = false;
    } else if (char === '"') inString = true;
    else if (char === "[" || char === "{") {
      if (++depth > limit) return lineAt(text, i);
    } else if ((char === "]" || char === "}") && depth > 0) depth--;
  }
  return undefined;
}
