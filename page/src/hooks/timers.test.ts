// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pauseTask } from "../engine/time-tracking";
import { db } from "../store/db";
import { addSession, addTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import { useLiveTaskTotalTime } from "./useLiveTaskTotalTime";
import { useTimerControls } from "./useTimerControls";

beforeEach(resetDatabase);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const sessionsOf = (taskId: number) => db.sessions.where("taskId").equals(taskId).toArray();

describe("the tick and the live total", () => {
  it("ticks once a second while enabled and keeps its value when disabled", () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ enabled }) => useTimerControls(enabled), { initialProps: { enabled: true } });
    act(() => vi.advanceTimersByTime(3000));
    expect(result.current.tick).toBe(3);
    rerender({ enabled: false });
    act(() => vi.advanceTimersByTime(5000));
    expect(result.current.tick).toBe(3);
  });

  it("grows a running task's total with the tick and holds it after a pause", async () => {
    recordRequests();
    const task = await addTask({ status: "in_progress" });
    await addSession(task.id, new Date(Date.now() - 10_000), new Date(Date.now() - 4_000));
    await addSession(task.id, new Date(Date.now() - 2_000));
    const { result, rerender } = renderHook(({ tick }) => useLiveTaskTotalTime(task.id, tick), { initialProps: { tick: 0 } });
    await vi.waitFor(() => expect(result.current).toBeGreaterThanOrEqual(8_000));
    const first = result.current;
    // Only the clock is faked: the database keeps its own timers.
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    vi.setSystemTime(Date.now() + 1100);
    rerender({ tick: 1 });
    expect(result.current).toBeGreaterThanOrEqual(first + 1000);

    await pauseTask(task);
    await vi.waitFor(async () => expect((await sessionsOf(task.id)).every((s) => s.end)).toBe(true));
    rerender({ tick: 2 });
    await vi.waitFor(() => expect(result.current).toBeLessThan(first + 2000));
    const held = result.current;
    vi.setSystemTime(Date.now() + 1100);
    rerender({ tick: 3 });
    expect(result.current).toBe(held);
  });

  it("is 0 for a task without sessions and for no task", async () => {
    const task = await addTask();
    const { result } = renderHook(() => useLiveTaskTotalTime(task.id, 0));
    const none = renderHook(() => useLiveTaskTotalTime(undefined, 0));
    await new Promise((r) => setTimeout(r, 50));
    expect(result.current).toBe(0);
    expect(none.result.current).toBe(0);
  });
});
