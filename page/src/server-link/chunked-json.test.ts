import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { SlicedObjectReader } from "./chunked-json";

/** Feeds `text` cut at the given places. */
async function read(text: string, cuts: number[] = []) {
  const reader = new SlicedObjectReader();
  let last = 0;
  for (const cut of [...cuts.map((c) => c % (text.length + 1))].sort((a, b) => a - b)) {
    await reader.feed(text.slice(last, cut));
    last = cut;
  }
  await reader.feed(text.slice(last));
  return reader.finish();
}

describe("SlicedObjectReader", () => {
  it("reads what JSON.parse reads, however the text is cut into pieces", async () => {
    const member = fc.oneof(fc.array(fc.jsonValue(), { maxLength: 6 }), fc.jsonValue());
    await fc.assert(
      fc.asyncProperty(fc.dictionary(fc.string(), member), fc.boolean(), fc.array(fc.nat(), { maxLength: 8 }), async (object, pretty, cuts) => {
        const text = JSON.stringify(object, null, pretty ? 2 : undefined);
        expect(await read(text, cuts)).toEqual(JSON.parse(text));
      }),
      { numRuns: 400 },
    );
  });

  it("hands the lists to a sink in bounded batches, in order, and keeps the other members", async () => {
    await fc.assert(
      fc.asyncProperty(fc.dictionary(fc.string(), fc.oneof(fc.array(fc.jsonValue(), { maxLength: 9 }), fc.integer())), fc.array(fc.nat(), { maxLength: 6 }), async (object, cuts) => {
        const text = JSON.stringify(object);
        const batches: [string, unknown[]][] = [];
        const reader = new SlicedObjectReader(async (key, elements) => void batches.push([key, elements]), 4);
        let last = 0;
        for (const cut of cuts.map((c) => c % (text.length + 1)).sort((a, b) => a - b)) {
          await reader.feed(text.slice(last, cut));
          last = cut;
        }
        await reader.feed(text.slice(last));
        const parsed = JSON.parse(text) as Record<string, unknown>;
        const lists = Object.entries(parsed).filter(([, value]) => Array.isArray(value)) as [string, unknown[]][];
        expect(reader.finish()).toEqual(Object.fromEntries(Object.entries(parsed).filter(([, value]) => !Array.isArray(value))));
        expect(batches.every(([, elements]) => elements.length >= 1 && elements.length <= 4)).toBe(true);
        const joined = new Map<string, unknown[]>();
        for (const [key, elements] of batches) joined.set(key, [...(joined.get(key) ?? []), ...elements]);
        expect([...joined]).toEqual(lists.filter(([, list]) => list.length > 0));
      }),
      { numRuns: 300 },
    );
  });

  it("stops reading when the sink fails", async () => {
    const reader = new SlicedObjectReader(async () => {
      throw new Error("stale");
    }, 1);
    await expect(reader.feed('{"tasks":[1,2]')).rejects.toThrow("stale");
  });

  it("keeps a member named __proto__ as a member", async () => {
    const read1 = await read('{"__proto__":[1],"tasks":[]}');
    expect(Object.keys(read1)).toEqual(["__proto__", "tasks"]);
    expect(Object.getPrototypeOf(read1)).toBe(Object.prototype);
  });

  it.each([
    ["a list", "[1,2]"],
    ["a cut-off text", '{"tasks":[{"id":1},{"id":'],
    ["a missing comma", '{"tasks":[1 2]}'],
    ["text after the object", '{"tasks":[]} x'],
    ["a bad element", '{"tasks":[{"id":1,}]}'],
    ["nothing", ""],
    ["an unnamed member", "{1:[]}"],
  ])("refuses %s", async (_, text) => {
    await expect(read(text, [3, 9])).rejects.toThrow(SyntaxError);
  });
});
