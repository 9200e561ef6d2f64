import { describe, expect, it } from "vitest";
import { aTask } from "../../test/fixtures";
import type { Project, Stored, Task } from "../../store/types";
import { buildGraph, filterGroups, toggleFilter, type GraphFilter } from "./graph-model";

const task = (id: number, fields: Partial<Task> = {}): Stored<Task> => ({ ...aTask({ title: `T${id}`, ...fields }), id });
const project = (id: number, color: string): Stored<Project> => ({ id, name: `P${id}`, color, type: "active_project", createdAt: new Date(0) });

const projects = [project(1, "#00fbfb"), project(2, "#ff00ff"), project(3, "#ffeb3b")];
const tasks = [
  task(1, { projectId: 1, status: "in_progress" }),
  task(2, { projectId: 1, dependencies: [1] }),
  task(3, { projectId: 2, dependencies: [2, 99] }),
  task(4, { dependencies: [3] }),
  task(5, { projectId: 42 }),
];

describe("buildGraph", () => {
  const graph = buildGraph(tasks, projects, null);

  it("orders project nodes, the unassigned node, then task nodes, with their colours and sizes of data", () => {
    expect(graph.nodes.map((n) => [n.id, n.type])).toEqual([
      ["proj-1", "projectNode"],
      ["proj-2", "projectNode"],
      ["proj-unassigned", "projectNode"],
      ["1", "taskNode"],
      ["2", "taskNode"],
      ["3", "taskNode"],
      ["4", "taskNode"],
      ["5", "taskNode"],
    ]);
    const data = Object.fromEntries(graph.nodes.map((n) => [n.id, n.data]));
    expect(data["proj-1"]).toMatchObject({ name: "P1", color: "#00fbfb", taskCount: 2 });
    expect(data["proj-unassigned"]).toMatchObject({ name: "Unassigned", color: "#484847", taskCount: 1, unassigned: true });
    expect(data["2"]).toMatchObject({ projectColor: "#00fbfb", progress: 0 });
    expect(data["4"]).toMatchObject({ projectColor: "#484847" });
    // A project that does not exist gives no top border, and no project node.
    expect(data["5"]).not.toHaveProperty("projectColor");
  });

  it("draws project edges to entry tasks only and dependency edges from the prerequisite, missing ones ignored", () => {
    expect(graph.edges.map((e) => [e.id, e.source, e.target, e.style.stroke, e.animated])).toEqual([
      ["proj-1-t-1", "proj-1", "1", "#00fbfb", false],
      // Task 3's only dependency in reach lies in another project: it still gets its project's edge.
      ["proj-2-t-3", "proj-2", "3", "#ff00ff", false],
      ["proj-unassigned-t-4", "proj-unassigned", "4", "#484847", false],
      ["e1-2", "1", "2", "#00fbfb", true],
      ["e2-3", "2", "3", "#484847", false],
      ["e3-4", "3", "4", "#484847", false],
    ]);
    expect(graph.edges[0]).toMatchObject({ style: { strokeWidth: 1.5, strokeDasharray: "6 3" }, markerEnd: { type: "arrowclosed", color: "#00fbfb" } });
    expect(graph.edges[3]).toMatchObject({ style: { strokeWidth: 2 }, markerEnd: { color: "#00fbfb" } });
    expect(graph.dependencyEdges).toBe(3);
  });

  it("with a filter, keeps edges among shown tasks only", () => {
    const filtered = buildGraph(tasks, projects, new Set(["2"]));
    expect(filtered.nodes.map((n) => n.id)).toEqual(["proj-2", "3"]);
    expect(filtered.edges.map((e) => e.id)).toEqual(["proj-2-t-3"]);
    expect(filtered.dependencyEdges).toBe(0);
  });

  it("shows a blocked task whose prerequisites are done as Unblocked in the done colour", () => {
    const unblocked = buildGraph([task(1, { status: "done" }), task(2, { status: "blocked", dependencies: [1] })], [], null);
    expect(unblocked.nodes.find((n) => n.id === "2")!.data).toMatchObject({ effective: { label: "Unblocked" }, color: "#69fd5d", progress: 20 });
  });
});

describe("filter chips", () => {
  it("lists projects with tasks in project order, then Unassigned; a missing project makes no chip", () => {
    expect(filterGroups(tasks, projects).map((g) => [g.key, g.label, g.count])).toEqual([
      ["1", "P1", 2],
      ["2", "P2", 1],
      ["unassigned", "Unassigned", 1],
    ]);
  });

  it("narrows on the first click, widens back to all when every chip is chosen or none is left", () => {
    let filter: GraphFilter = toggleFilter(null, "1", 3);
    expect([...filter!]).toEqual(["1"]);
    filter = toggleFilter(filter, "2", 3);
    expect([...filter!]).toEqual(["1", "2"]);
    expect(toggleFilter(filter, "unassigned", 3)).toBeNull();
    expect(toggleFilter(toggleFilter(filter, "1", 3), "2", 3)).toBeNull();
  });
});
