// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { motionView } from "../test/motion-view";
import { pulses, startPulseClock, stepAt } from "./pulse-clock";

const [pulse, ping] = pulses as [(typeof pulses)[number], (typeof pulses)[number]];
const steps = (root: HTMLElement) => [root.getAttribute(pulse.attribute), root.getAttribute(ping.attribute)];

describe("the pulse clock", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // The start of a pulse's period and of a ping's.
    vi.setSystemTime(6000);
  });
  afterEach(() => vi.useRealTimers());

  it("steps each pulse through its period on time", () => {
    const root = document.createElement("div");
    const stop = startPulseClock(root, motionView(false).view);
    const seen = [steps(root)];
    for (let i = 0; i < 8; i++) {
      vi.advanceTimersByTime(250);
      seen.push(steps(root));
    }
    // The pulse: three steps of 667 ms; the ping: four of 250 ms.
    expect(seen).toEqual([
      ["0", "0"],
      ["0", "1"],
      ["0", "2"],
      ["1", "3"],
      ["1", "0"],
      ["1", "1"],
      ["2", "2"],
      ["2", "3"],
      ["0", "0"],
    ]);
    stop();
    expect(steps(root)).toEqual([null, null]);
    vi.advanceTimersByTime(1000);
    expect(steps(root)).toEqual([null, null]);
  });

  it("changes nothing while the page is hidden, and holds every pulse still with reduced motion", () => {
    const root = document.createElement("div");
    const { view, page, prefer, listeners } = motionView(false);
    const stop = startPulseClock(root, view);
    page.hidden = true;
    vi.advanceTimersByTime(500);
    expect(steps(root)).toEqual(["0", "0"]);
    page.hidden = false;
    vi.advanceTimersByTime(250);
    expect(steps(root)).toEqual(["1", "3"]);

    prefer(true);
    expect(steps(root)).toEqual([null, null]);
    vi.advanceTimersByTime(2000);
    expect(steps(root)).toEqual([null, null]);
    prefer(false);
    expect(steps(root)).toEqual([String(stepAt(pulse, Date.now())), String(stepAt(ping, Date.now()))]);
    stop();
    expect(listeners.size).toBe(0);
  });
});
