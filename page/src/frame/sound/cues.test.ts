import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

interface Played {
  at: number;
  frequency: number;
  type: string;
  gain: number;
  stopAfter: number;
}

let played: Played[];
let contexts: { state: AudioContextState }[];

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  vi.resetModules();
  played = [];
  contexts = [];
  // A stand-in for Web Audio that records each tone with the page time at which it started.
  const gain = { value: 0 };
  const Audio = class {
    currentTime = 0;
    destination = {};
    state: AudioContextState = "running";
    constructor() {
      contexts.push(this);
    }
    suspend() {
      this.state = "suspended";
      return Promise.resolve();
    }
    resume() {
      this.state = "running";
      return Promise.resolve();
    }
    createOscillator() {
      const oscillator = {
        type: "sine",
        frequency: { value: 0, setValueAtTime: (v: number) => void (oscillator.frequency.value = v) },
        connect() {},
        start() {},
        stop: (t: number) => void played.push({ at: Date.now(), frequency: oscillator.frequency.value, type: oscillator.type, gain: gain.value, stopAfter: t }),
      };
      return oscillator;
    }
    createGain() {
      return { gain: { setValueAtTime: (v: number) => void (gain.value = v), exponentialRampToValueAtTime() {} }, connect() {} };
    }
  };
  vi.stubGlobal("AudioContext", Audio);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("sound cues", () => {
  it.each([
    ["playSuccessChime", [[523, 0], [659, 80], [784, 160]], 0.3, "sine", 0.15],
    ["playClick", [[800, 0]], 0.08, "square", 0.08],
    ["playTimerStart", [[440, 0], [660, 100]], 0.15, "sine", 0.15],
    ["playTimerPause", [[660, 0], [440, 100]], 0.15, "sine", 0.15],
    ["playComplete", [[523, 0], [659, 100], [784, 200], [1047, 300]], 0.4, "sine", 0.15],
    ["playError", [[200, 0]], 0.2, "sawtooth", 0.1],
    ["playDelete", [[440, 0], [415, 50], [392, 100], [349, 150]], 0.15, "triangle", 0.15],
    ["playReminder", [[880, 0], [1100, 150]], 0.2, "sine", 0.15],
  ] as const)("%s plays its tones at their delays", async (name, tones, duration, type, gain) => {
    const cues = (await import("./cues")) as unknown as Record<string, () => void>;
    cues[name]!();
    vi.advanceTimersByTime(1000);
    expect(played).toEqual(tones.map(([frequency, at]) => ({ at, frequency, type, gain, stopAfter: duration })));
  });

  it("two cues at the same moment both sound", async () => {
    const { playClick, playError } = await import("./cues");
    playClick();
    playError();
    expect(played.map((p) => p.frequency)).toEqual([800, 200]);
  });

  it("is silent, and never throws, without audio", async () => {
    vi.stubGlobal("AudioContext", undefined);
    const { playComplete, playClick } = await import("./cues");
    expect(() => {
      playClick();
      playComplete();
      vi.advanceTimersByTime(1000);
    }).not.toThrow();
  });

  it("is set up suspended once the page is idle, opened by a cue and suspended again after it", async () => {
    vi.stubGlobal("requestAnimationFrame", (run: () => void) => setTimeout(run, 16));
    const { prepareAudio, playClick } = await import("./cues");
    prepareAudio();
    expect(contexts).toHaveLength(0);
    vi.advanceTimersByTime(1000);
    expect(contexts.map((c) => c.state)).toEqual(["suspended"]);
    playClick();
    expect(contexts.map((c) => c.state)).toEqual(["running"]);
    expect(played.map((p) => p.frequency)).toEqual([800]);
    vi.advanceTimersByTime(5000);
    expect(contexts.map((c) => c.state)).toEqual(["suspended"]);
  });
});
