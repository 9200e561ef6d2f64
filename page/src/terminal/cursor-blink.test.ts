// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { motionView } from "../test/motion-view";
import { blinkCursor, blinkHalfMs, blinkTimeoutMs } from "./cursor-blink";

const hidden = (host: HTMLElement) => host.hasAttribute("data-cursor-off");

describe("the console cursor's blink", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("hides and shows the cursor every half period, and starts shown again on restart", () => {
    const host = document.createElement("div");
    const blink = blinkCursor(host, motionView(false).view);
    const seen = [hidden(host)];
    for (let i = 0; i < 4; i++) {
      vi.advanceTimersByTime(blinkHalfMs);
      seen.push(hidden(host));
    }
    expect(seen).toEqual([false, true, false, true, false]);

    vi.advanceTimersByTime(blinkHalfMs * 1.5);
    expect(hidden(host)).toBe(true);
    blink.restart();
    expect(hidden(host)).toBe(false);
    // A full half period shown from the restart, not what was left of the old one.
    vi.advanceTimersByTime(blinkHalfMs - 1);
    expect(hidden(host)).toBe(false);
    vi.advanceTimersByTime(1);
    expect(hidden(host)).toBe(true);

    blink.dispose();
    expect(hidden(host)).toBe(false);
    vi.advanceTimersByTime(blinkHalfMs * 3);
    expect(hidden(host)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("stops blinking with the cursor shown after a while without typing, and blinks again on restart", () => {
    const host = document.createElement("div");
    const blink = blinkCursor(host, motionView(false).view);
    vi.advanceTimersByTime(blinkTimeoutMs - blinkHalfMs);
    blink.restart();
    // The pause counts from the last restart.
    vi.advanceTimersByTime(blinkTimeoutMs - blinkHalfMs);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(blinkHalfMs * 3);
    expect(hidden(host)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
    blink.restart();
    vi.advanceTimersByTime(blinkHalfMs);
    expect(hidden(host)).toBe(true);
    blink.dispose();
  });

  it("keeps the cursor shown with reduced motion, and follows a change of the preference", () => {
    const host = document.createElement("div");
    const { view, prefer, listeners } = motionView(true);
    const blink = blinkCursor(host, view);
    vi.advanceTimersByTime(blinkHalfMs * 5);
    expect(hidden(host)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);

    prefer(false);
    vi.advanceTimersByTime(blinkHalfMs);
    expect(hidden(host)).toBe(true);

    prefer(true);
    expect(hidden(host)).toBe(false);
    vi.advanceTimersByTime(blinkHalfMs * 3);
    expect(hidden(host)).toBe(false);

    blink.dispose();
    expect(listeners.size).toBe(0);
  });
});
