import { describe, expect, it } from "vitest";
import type { Task } from "../store/types";
import { aTask } from "../test/fixtures";
import { dependentsOf, unfinishedDependencies, wouldCreateCycle } from "./dependencies";

const task = (id: number, dependencies: number[] = [], status: Task["status"] = "not_started") =>
  aTask({ id, dependencies, status }) as Task & { id: number };

describe("unfinishedDependencies and dependentsOf", () => {
  const tasks = [task(1, [], "done"), task(2, [], "in_progress"), task(3, [99, 1, 2]), task(4, [2])];

  it("lists existing, unfinished dependencies in list order", () => {
    expect(unfinishedDependencies(tasks, 3).map((t) => t.id)).toEqual([2]);
    expect(unfinishedDependencies([task(5, [99, 1]), ...tasks], 5)).toEqual([]);
    expect(unfinishedDependencies(tasks, 42)).toEqual([]);
  });

  it("lists the tasks that depend on a task, in the given order", () => {
    expect(dependentsOf(tasks, 2).map((t) => t.id)).toEqual([3, 4]);
    expect(dependentsOf(tasks, 4)).toEqual([]);
  });
});

describe("wouldCreateCycle", () => {
  // A depends on B, B on C.
  const chain = [task(1, [2]), task(2, [3]), task(3)];

  it.each([
    ["adding A as a dependency of C is refused: from A the walk reaches C", 3, 1, true],
    ["adding C to A's dependencies", 1, 3, false],
    ["a task depending on itself", 2, 2, true],
    ["a candidate that names no task", 1, 77, false],
  ])("%s", (_, taskId, candidate, expected) => {
    expect(wouldCreateCycle(chain, taskId, candidate)).toBe(expected);
  });

  it("ends with an answer on data that already holds a cycle", () => {
    const cyclic = [task(1, [2]), task(2, [1]), task(3)];
    expect(wouldCreateCycle(cyclic, 3, 1)).toBe(false);
    expect(wouldCreateCycle(cyclic, 1, 2)).toBe(true);
  });

  it("answers for a chain of 100,000 tasks without exhausting the call stack", () => {
    // Task i depends on task i + 1.
    const tasks = Array.from({ length: 100_000 }, (_, i) => task(i + 1, i + 2 <= 100_000 ? [i + 2] : []));
    // From task 1 the walk goes down the whole chain to 100,000.
    expect(wouldCreateCycle(tasks, 100_000, 1)).toBe(true);
    expect(wouldCreateCycle(tasks, 1, 100_000)).toBe(false);
    expect(wouldCreateCycle(tasks, 50_000, 50_001)).toBe(false);
  });
});
