// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pauseTask } from "../engine/time-tracking";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import { useNow } from "./clock";
import { totalAt } from "../time/running-total";
import { useLiveTaskTime } from "./useLiveTaskTime";

beforeEach(resetDatabase);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the clock and the live total", () => {
  it("moves every reader once a second, and stops when nothing reads it", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    let drawn = 0;
    const first = renderHook(() => (drawn++, useNow()));
    const second = renderHook(() => useNow());
    const start = first.result.current;
    const drawnBefore = drawn;
    for (let i = 0; i < 3; i++) act(() => vi.advanceTimersByTime(1000));
    expect(first.result.current).toBe(start + 3000);
    expect(second.result.current).toBe(start + 3000);
    // Once a second, no more.
    expect(drawn - drawnBefore).toBe(3);
    first.unmount();
    second.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("splits a task's time into its closed total and its open sessions, and holds it after a pause", async () => {
    recordRequests();
    const task = await addTask({ status: "in_progress" });
    const now = Date.now();
    await addSession(task.id, new Date(now - 10_000), new Date(now - 4_000));
    await addSession(task.id, new Date(now - 2_000));
    const { result } = renderHook(() => useLiveTaskTime(task.id));
    await vi.waitFor(() => expect(result.current).toEqual({ closed: 6_000, openStarts: [now - 2_000] }));
    expect(totalAt(result.current, now + 1_000)).toBe(9_000);

    await pauseTask(task);
    await vi.waitFor(() => expect(result.current.openStarts).toEqual([]));
    expect(result.current.closed).toBeGreaterThanOrEqual(8_000);
  });

  it("is nothing for a task without sessions and for no task", async () => {
    const task = await addTask();
    const { result } = renderHook(() => useLiveTaskTime(task.id));
    const none = renderHook(() => useLiveTaskTime(undefined));
    await new Promise((r) => setTimeout(r, 50));
    expect(result.current).toEqual({ closed: 0, openStarts: [] });
    expect(none.result.current).toEqual({ closed: 0, openStarts: [] });
  });
});
