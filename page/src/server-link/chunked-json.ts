// Reads a large JSON object whose members are lists (the companion server's snapshot) without
// holding the main thread for long: the text is decoded and read as it arrives, every list element
// is parsed on its own, and the reading pauses for other work every few milliseconds. The whole
// text is never held as one string; with a sink, no list is held whole either.

export const yieldToMain = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const sliceMs = 8;
const decodeSlice = 256 * 1024;

/** Returns a function that pauses for other work once `sliceMs` have passed since the last pause. */
function pacer(): () => Promise<void> {
  let sliceStart = performance.now();
  return async () => {
    if (performance.now() - sliceStart < sliceMs) return;
    await yieldToMain();
    sliceStart = performance.now();
  };
}

const isSpace = (c: number) => c === 32 || c === 10 || c === 13 || c === 9;

/**
 * The index just after the JSON value that starts at `at`, or -1 when `text` ends before it does
 * (the value is checked when it is parsed).
 */
function valueEnd(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 34 /* " */) {
      for (i++; i < text.length && text.charCodeAt(i) !== 34; i++) if (text.charCodeAt(i) === 92 /* \ */) i++;
      if (i >= text.length) return -1;
      if (depth === 0) return i + 1;
    } else if (c === 123 || c === 91 /* { [ */) depth++;
    else if (c === 125 || c === 93 /* } ] */) {
      if (depth === 0) return i;
      if (--depth === 0) return i + 1;
    } else if (depth === 0 && (c === 44 /* , */ || isSpace(c))) return i;
  }
  return -1;
}

type State = "open" | "firstKey" | "key" | "colon" | "value" | "firstElement" | "element" | "afterElement" | "afterMember" | "end";

/** Takes the elements of the list named `key`, a batch at a time, in order. */
export type ListSink = (key: string, elements: unknown[]) => Promise<void>;

/**
 * Reads the object from pieces of its text, in order; `finish` returns it. With a `sink`, the
 * elements of every list member go to it in batches of `batch` as they are read (a failing sink
 * stops the reading), and those members are left out of the result.
 */
export class SlicedObjectReader {
  private buffer = "";
  private state: State = "open";
  private key = "";
  private list: unknown[] = [];
  private readonly result: Record<string, unknown> = {};
  private readonly maybePause = pacer();

  constructor(
    private readonly sink?: ListSink,
    private readonly batch = 1000,
  ) {}

  async feed(piece: string): Promise<void> {
    let text = this.buffer + piece;
    let at = 0;
    const fail = (what: string): never => {
      throw new SyntaxError(`${what} in the snapshot`);
    };
    for (;;) {
      while (at < text.length && isSpace(text.charCodeAt(at))) at++;
      if (at >= text.length) break;
      const c = text[at];
      if (this.state === "open") {
        if (c !== "{") fail("no object");
        this.state = "firstKey";
        at++;
      } else if (this.state === "firstKey" || this.state === "key") {
        if (this.state === "firstKey" && c === "}") {
          this.state = "end";
          at++;
          continue;
        }
        if (c !== '"') fail("a member without a name");
        const end = valueEnd(text, at);
        if (end < 0) break;
        this.key = JSON.parse(text.slice(at, end)) as string;
        this.state = "colon";
        at = end;
      } else if (this.state === "colon") {
        if (c !== ":") fail("a missing colon");
        this.state = "value";
        at++;
      } else if (this.state === "value") {
        if (c === "[") {
          this.list = [];
          this.state = "firstElement";
          at++;
          continue;
        }
        const end = valueEnd(text, at);
        if (end < 0) break;
        this.define(JSON.parse(text.slice(at, end)));
        at = end;
      } else if (this.state === "firstElement" && c === "]") {
        await this.endList();
        at++;
      } else if (this.state === "firstElement" || this.state === "element") {
        const end = valueEnd(text, at);
        if (end < 0) break;
        this.list.push(JSON.parse(text.slice(at, end)));
        this.state = "afterElement";
        at = end;
        // The rest is kept aside while the main thread does other work.
        this.buffer = text.slice(at);
        text = this.buffer;
        at = 0;
        if (this.sink && this.list.length >= this.batch) await this.sink(this.key, this.list.splice(0));
        await this.maybePause();
      } else if (this.state === "afterElement") {
        if (c === "]") await this.endList();
        else if (c === ",") this.state = "element";
        else fail("a missing comma");
        at++;
      } else if (this.state === "afterMember") {
        if (c === "}") this.state = "end";
        else if (c === ",") this.state = "key";
        else fail("a missing comma");
        at++;
      } else fail("text after the object");
    }
    this.buffer = text.slice(at);
  }

  finish(): Record<string, unknown> {
    if (this.state !== "end" || this.buffer.trim() !== "") throw new SyntaxError("the snapshot ends early");
    return this.result;
  }

  private async endList() {
    if (!this.sink) return this.define(this.list);
    if (this.list.length > 0) await this.sink(this.key, this.list.splice(0));
    this.state = "afterMember";
  }

  /** An own member, as JSON.parse makes it (a member named "__proto__" included). */
  private define(value: unknown) {
    Object.defineProperty(this.result, this.key, { value, enumerable: true, writable: true, configurable: true });
    this.state = "afterMember";
  }
}

/** Reads a response's JSON object as it arrives; with a `sink`, see `SlicedObjectReader`. */
export async function readObjectInSlices(response: Response, sink?: ListSink): Promise<Record<string, unknown>> {
  const reader = new SlicedObjectReader(sink);
  if (!response.body) {
    await reader.feed(await response.text());
    return reader.finish();
  }
  const stream = response.body.getReader();
  const decoder = new TextDecoder();
  try {
    for (;;) {
      const { done, value } = await stream.read();
      if (done) break;
      // A part may be the whole body: it is decoded a slice at a time.
      for (let at = 0; at < value.length; at += decodeSlice) await reader.feed(decoder.decode(value.subarray(at, at + decodeSlice), { stream: true }));
    }
  } catch (error) {
    // The rest of the body is not wanted.
    stream.cancel().catch(() => undefined);
    throw error;
  }
  await reader.feed(decoder.decode());
  return reader.finish();
}
