import { afterEach, describe, expect, it, vi } from "vitest";
import { deviceLabel, deviceNameProblem, readSync, whenText, type SyncState } from "./sync-folder";

const state: SyncState = { folder: "/home/me/Sync", device: { id: "a".repeat(32), name: "Desk" }, devices: [], lastSync: null, error: null };

afterEach(() => vi.unstubAllGlobals());

describe("the companion's answers", () => {
  const answering = (respond: () => Promise<Response>) => vi.stubGlobal("fetch", vi.fn(respond));
  const json = (body: unknown, status: number) => Promise.resolve(new Response(JSON.stringify(body), { status }));

  it.each<[string, () => Promise<Response>, unknown]>([
    ["the state", () => json(state, 200), { state }],
    ["a refusal in words", () => json({ error: "The sync folder does not exist" }, 400), { refused: "The sync folder does not exist" }],
    ["nothing listening", () => Promise.reject(new TypeError("Failed to fetch")), "unreachable"],
    ["a companion without the route", () => json({ error: "not found" }, 404), "unreachable"],
    ["a body that is not the state", () => json({ hello: 1 }, 200), "unreachable"],
    ["a body that is not JSON", () => Promise.resolve(new Response("<html>", { status: 500 })), "unreachable"],
  ])("%s", async (_, respond, expected) => {
    answering(respond);
    expect(await readSync("http://localhost:3456")).toEqual(expected);
  });
});

describe("what the section shows", () => {
  it("gives a time and how long ago, or never", () => {
    // 14:07 in New York, where the page's tests run.
    const now = Date.parse("2026-12-17T19:07:00Z");
    expect(whenText("2026-12-17T18:02:00.000Z", now)).toBe("Dec 17, 13:02 (1h ago)");
    expect(whenText("2026-12-17T19:06:30.000Z", now)).toBe("Dec 17, 14:06 (Just now)");
    expect(whenText(null, now)).toBe("never");
    expect(whenText("not a time", now)).toBe("never");
  });

  it("names an unnamed device by the start of its id", () => {
    expect(deviceLabel({ id: "0123456789abcdef0123456789abcdef", name: "Laptop", lastChange: null })).toBe("Laptop");
    expect(deviceLabel({ id: "0123456789abcdef0123456789abcdef", name: " ", lastChange: null })).toBe("Unnamed device 01234567");
  });

  it.each([
    ["Laptop", undefined],
    ["  ", "A device needs a name."],
    ["x".repeat(100), undefined],
    ["x".repeat(101), "A device name has at most 100 characters."],
  ])("takes %j as a device name: %s", (name, problem) => {
    expect(deviceNameProblem(name)).toBe(problem);
  });
});
