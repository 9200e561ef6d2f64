// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addTask, resetDatabase } from "../test/fixtures";
import { db } from "./db";
import { useSharedLive } from "./live";

const reads = vi.fn();
/** One shared query, counting its reads. */
const countTasks = () => {
  reads();
  return db.tasks.count();
};

/** What each holder drew, in order: a holder drawn empty even once is a flicker the user sees. */
const drawn: string[] = [];
function Holder({ name }: { name: string }) {
  const result = useSharedLive(countTasks);
  drawn.push(`${name}:${result.status === "ready" ? result.value : "pending"}`);
  return null;
}

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 20)));

beforeEach(async () => {
  await resetDatabase();
  drawn.length = 0;
  reads.mockClear();
});
afterEach(cleanup);

describe("useSharedLive", () => {
  it("hands its answer to a holder that replaces the last one, without drawing it empty or reading again", async () => {
    await addTask();
    const view = render(<Holder name="list" />);
    await settle();
    expect(drawn.at(-1)).toBe("list:1");
    const readsBefore = reads.mock.calls.length;
    drawn.length = 0;

    // One screen gives way to another in the same commit, as a route change does.
    view.rerender(<Holder key="detail" name="detail" />);
    await settle();
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.every((d) => d === "detail:1")).toBe(true);
    expect(reads.mock.calls.length).toBe(readsBefore);
  });
});
