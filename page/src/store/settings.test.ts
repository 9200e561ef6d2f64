import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "./db";
import { defaultStatusColors, readSetting, settingDefaults, settingProblem, storedSetting, writeSetting } from "./settings";

beforeEach(async () => {
  await db.open();
});

afterEach(async () => {
  await db.delete();
});

describe("settingDefaults", () => {
  it("holds every key in order with its built-in value", () => {
    expect(settingDefaults).toEqual({
      timerBarDisplayMode: "carousel",
      notificationInterval: 30,
      browserNotificationsEnabled: true,
      statusColors: defaultStatusColors,
      glowIntensity: 84,
      backdropBlur: 24,
      shadowSpread: 12,
      operatorName: "Operator-01",
      systemName: "ZANDREL_OS",
      terminalHistory: [],
      serverPort: 3456,
      idleThreshold: 10,
      onSleep: "ask",
    });
    expect(Object.keys(settingDefaults)[0]).toBe("timerBarDisplayMode");
    expect(Object.keys(settingDefaults).at(-1)).toBe("onSleep");
  });
});

describe("reading a setting", () => {
  it.each([
    ["nothing stored", undefined, "Operator-01"],
    ["null stored", null, "Operator-01"],
    ["a value stored", "Ada", "Ada"],
    ["an empty text stored", "", ""],
  ])("with %s yields %j", async (_, stored, expected) => {
    if (stored !== undefined) await db.settings.add({ key: "operatorName", value: stored });
    expect(await storedSetting("operatorName")).toBe(expected);
  });

  it("yields a stored false and 0, not the default", async () => {
    await writeSetting("browserNotificationsEnabled", false);
    await writeSetting("notificationInterval", 0);
    expect(await storedSetting("browserNotificationsEnabled")).toBe(false);
    expect(await storedSetting("notificationInterval")).toBe(0);
  });

  it("reads the record with the lowest id when several share a key", async () => {
    await db.settings.bulkAdd([
      { key: "systemName", value: "FIRST" },
      { key: "systemName", value: "SECOND" },
    ]);
    expect(await storedSetting("systemName")).toBe("FIRST");
    await writeSetting("systemName", "THIRD");
    const records = await db.settings.where("key").equals("systemName").sortBy("id");
    expect(records.map((r) => r.value)).toEqual(["THIRD", "SECOND"]);
  });

  it("yields nothing for a key without a default or record", async () => {
    expect(await storedSetting("noSuchKey")).toBeUndefined();
  });

  it("is live: a saved value reaches a subscriber at once", async () => {
    const seen: string[] = [];
    const subscription = readSetting("operatorName").subscribe((value) => seen.push(value));
    await waitFor(() => seen.length === 1);
    await writeSetting("operatorName", "Ada");
    await waitFor(() => seen.length === 2);
    subscription.unsubscribe();
    expect(seen).toEqual(["Operator-01", "Ada"]);
  });
});

describe("a stored value of the wrong type", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["operatorName", { nested: true }],
    ["statusColors", 7],
    ["statusColors", { ...defaultStatusColors, done: "green" }],
    ["serverPort", 70_000],
    ["timerBarDisplayMode", "grid"],
    ["terminalHistory", "ls"],
    ["glowIntensity", Number.NaN],
    ["systemName", 10n],
  ] as const)("of %s (case %#) is read as the default, and logged once", async (key, value) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await db.settings.add({ key, value });
    expect(await storedSetting(key)).toEqual(settingDefaults[key]);
    expect(await storedSetting(key)).toEqual(settingDefaults[key]);
    expect(warn.mock.calls.filter(([line]) => String(line).includes(`${key} must`))).toHaveLength(1);
  });

  it("is told apart from the values the screens store", () => {
    const fine: [string, unknown][] = [
      ["statusColors", { ...defaultStatusColors, done: "#ABCDEF" }],
      ["serverPort", 1],
      ["notificationInterval", -5],
      ["backdropBlur", 2.5],
      ["terminalHistory", Array(100).fill("ls")],
      ["operatorName", null],
      ["somethingNew", { any: "thing" }],
    ];
    for (const [key, value] of fine) expect(settingProblem(key, value), key).toBeUndefined();
    expect(settingProblem("terminalHistory", Array(101).fill("ls"))).toBe("terminalHistory must be a list of at most 100 texts");
    expect(settingProblem("serverPort", 80.5)).toBe("serverPort must be a whole number from 1 to 65535");
    expect(settingProblem("statusColors", { ...defaultStatusColors, extra: "#000000" })).toMatch(/^statusColors must give each of not_started, .* a colour like '#00fbfb'$/);
  });
});

describe("writing a setting", () => {
  it("keeps one record per key and stores structured values whole", async () => {
    await writeSetting("terminalHistory", ["help"]);
    await writeSetting("terminalHistory", ["help", "ls"]);
    const colors = { ...defaultStatusColors, done: "#123456" };
    await writeSetting("statusColors", colors);
    expect(await db.settings.where("key").equals("terminalHistory").count()).toBe(1);
    expect(await storedSetting("terminalHistory")).toEqual(["help", "ls"]);
    expect(await storedSetting("statusColors")).toEqual(colors);
  });
});

async function waitFor(condition: () => boolean) {
  for (let i = 0; i < 200 && !condition(); i++) await new Promise((r) => setTimeout(r, 5));
  expect(condition()).toBe(true);
}
