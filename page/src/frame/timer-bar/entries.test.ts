import { describe, expect, it } from "vitest";
import type { Session, Stored, Task } from "../../store/types";
import { aTask } from "../../test/fixtures";
import { nextIndex, previousIndex, shownIndex, summaryText, timerEntries } from "./entries";

const task = (id: number, status: Task["status"]) => ({ ...aTask({ status }), id }) as Stored<Task>;
const open = (id: number, taskId: number) => ({ id, taskId, start: new Date() }) as Stored<Session>;

describe("timer entries", () => {
  it("lists open sessions first, then paused tasks without an open session, each in id order", () => {
    const tasks = [task(1, "paused"), task(2, "in_progress"), task(3, "paused"), task(4, "done")];
    const entries = timerEntries([open(7, 2), open(8, 3), open(9, 2)], tasks);
    expect(entries.map((e) => (e.kind === "active" ? `active ${e.session.id}` : `paused ${e.task.id}`))).toEqual([
      "active 7",
      "active 8",
      "active 9",
      "paused 1",
    ]);
  });

  it.each([
    [[], ""],
    [[open(1, 1), open(2, 2)], "2 active"],
  ] as const)("summarises %j as %j", (sessions, text) => {
    expect(summaryText(timerEntries([...sessions], []))).toBe(text);
  });

  it("summarises mixed and paused-only bars", () => {
    const tasks = [task(1, "paused"), task(2, "paused"), task(3, "paused")];
    expect(summaryText(timerEntries([], tasks))).toBe("3 paused");
    expect(summaryText(timerEntries([open(1, 9), open(2, 10)], [task(5, "paused")]))).toBe("2 active · 1 paused");
  });
});

describe("carousel arithmetic", () => {
  it("wraps around in both directions and falls back to the first entry", () => {
    expect(previousIndex(0, 3)).toBe(2);
    expect(nextIndex(2, 3)).toBe(0);
    expect(nextIndex(0, 3)).toBe(1);
    expect(shownIndex(2, 2)).toBe(0);
    expect(shownIndex(1, 2)).toBe(1);
  });
});
