import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { parseInSlices } from "./chunked-json";

describe("parseInSlices", () => {
  it("reads what JSON.parse reads, for objects of lists and other members", async () => {
    const member = fc.oneof(fc.array(fc.jsonValue(), { maxLength: 6 }), fc.jsonValue());
    await fc.assert(
      fc.asyncProperty(fc.dictionary(fc.string(), member), fc.boolean(), async (object, pretty) => {
        const text = JSON.stringify(object, null, pretty ? 2 : undefined);
        expect(await parseInSlices(text)).toEqual(JSON.parse(text));
      }),
      { numRuns: 300 },
    );
  });

  it.each([
    ["a list", "[1,2]"],
    ["a cut-off text", '{"tasks":[{"id":1},{"id":'],
    ["a missing comma", '{"tasks":[1 2]}'],
    ["text after the object", '{"tasks":[]} x'],
    ["a bad element", '{"tasks":[{"id":1,}]}'],
    ["nothing", ""],
  ])("refuses %s", async (_, text) => {
    await expect(parseInSlices(text)).rejects.toThrow(SyntaxError);
  });
});
