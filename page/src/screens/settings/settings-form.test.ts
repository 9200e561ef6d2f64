import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { defaultStatusColors, settingDefaults, storedSetting } from "../../store/settings";
import { aTask, resetDatabase } from "../../test/fixtures";
import { recordRequests } from "../../test/requests";
import { commitSettings, intervalFrom, thresholdFrom, pixelsFrom, portFrom, portProblem, previewCards, type EditedSettings } from "./settings-form";

beforeEach(resetDatabase);
afterEach(() => vi.unstubAllGlobals());

describe("typed values", () => {
  it.each([
    ["0", 1, 3456],
    ["", 1, 3456],
    ["abc", 1, 3456],
    ["600", 600, 600],
    ["8080", 8080, 8080],
  ])("%j gives the interval %i and the port %i", (text, interval, port) => {
    expect(intervalFrom(text)).toBe(interval);
    expect(portFrom(text)).toBe(port);
  });

  it("reads the idle threshold as whole minutes, keeping 0 (off)", () => {
    expect(["0", "", "abc", "-5", "12.6", "5000"].map(thresholdFrom)).toEqual([0, 10, 10, 0, 13, 1440]);
  });

  it("reads pixels, an empty box as 0", () => {
    expect([pixelsFrom(""), pixelsFrom("12"), pixelsFrom("-3"), pixelsFrom("2.5")]).toEqual([0, 12, -3, 2.5]);
  });

  it.each([
    [1, undefined],
    [65535, undefined],
    [65536, "Enter a port from 1 to 65535"],
    [-1, "Enter a port from 1 to 65535"],
    [80.5, "Enter a port from 1 to 65535"],
  ])("port %f: %s", (port, problem) => expect(portProblem(port)).toBe(problem));
});

describe("commitSettings", () => {
  const edited: EditedSettings = {
    statusColors: { ...defaultStatusColors, done: "#123456" },
    glowIntensity: 50,
    backdropBlur: 4,
    shadowSpread: 0,
    operatorName: "Ada",
    systemName: "Engine",
    notificationInterval: 600,
    browserNotificationsEnabled: false,
    serverPort: 4000,
    idleThreshold: 0,
    onSleep: "stop timers",
  };

  it("stores the edited settings in their order, and sends each to the companion", async () => {
    const requests = recordRequests();
    await commitSettings(edited);
    const keys = ["statusColors", "glowIntensity", "backdropBlur", "shadowSpread", "operatorName", "systemName", "notificationInterval", "browserNotificationsEnabled", "serverPort", "idleThreshold", "onSleep"];
    expect((await db.settings.orderBy("id").toArray()).map((s) => s.key)).toEqual(keys);
    expect(await storedSetting("notificationInterval")).toBe(600);
    expect((await storedSetting("statusColors")).done).toBe("#123456");
    expect(await requests.settled(keys.length)).toEqual(
      keys.map((key) => ({ path: `/api/settings/${key}`, method: "PUT", body: { value: edited[key as keyof EditedSettings] } })),
    );
  });

  it("stores none of them when one write fails", async () => {
    const add = db.settings.add.bind(db.settings);
    let writes = 0;
    vi.spyOn(db.settings, "add").mockImplementation(((...args: Parameters<typeof add>) =>
      ++writes === 5 ? Promise.reject(new Error("disk full")) : add(...args)) as typeof add);
    await expect(commitSettings(edited)).rejects.toThrow("disk full");
    vi.restoreAllMocks();
    expect(await db.settings.count()).toBe(0);
    expect(await db.outbox.count()).toBe(0);
    expect(await storedSetting("glowIntensity")).toBe(settingDefaults.glowIntensity);
  });
});

describe("the live preview", () => {
  const colors = { ...defaultStatusColors, blocked: "#ff0000" };
  const tasks = [
    aTask({ title: "A", status: "done" }),
    aTask({ title: "B", status: "in_progress" }),
    aTask({ title: "C", status: "blocked" }),
    aTask({ title: "D", status: "not_started" }),
    aTask({ title: "E", status: "paused" }),
  ];

  it("shows the active tasks in turn, the next one wrapping to the first", () => {
    const at = (index: number) => {
      const { first, second } = previewCards(tasks, index, colors);
      return [first.title, first.color, second.title, second.color];
    };
    expect(at(0)).toEqual(["B", "#00fbfb", "C", "#ff0000"]);
    expect(at(1)).toEqual(["C", "#ff0000", "E", "#de8eff"]);
    expect(at(2)).toEqual(["E", "#de8eff", "B", "#00fbfb"]);
    expect(previewCards(tasks, 0, colors).count).toBe(3);
  });

  it("uses placeholders in the colours of in progress and paused", () => {
    expect(previewCards([], 0, colors)).toEqual({
      count: 0,
      first: { title: "Initialize Neural Link protocols", status: "in_progress", color: "#00fbfb" },
      second: { title: "Database Sharding Stage 4", status: "paused", color: "#de8eff" },
    });
    const one = previewCards([aTask({ title: "Only", status: "blocked" })], 5, colors);
    expect([one.first.title, one.second.title, one.second.color]).toEqual(["Only", "Database Sharding Stage 4", "#de8eff"]);
    // A status without an edited colour takes in progress's.
    expect(previewCards([aTask({ title: "X", status: "blocked" })], 0, { in_progress: "#0000ff" }).first.color).toBe("#0000ff");
  });
});
