import { describe, expect, it } from "vitest";
import { aTask } from "../../test/fixtures";
import type { Stored, Task } from "../../store/types";
import { buildGraph } from "./graph-model";
import { nodeSize } from "./graph-sizes";
import { dagreLayout, layoutGraph, quickLayout, type LayoutEdge, type LayoutNode, type Positions } from "./layout";

const task = (id: number, fields: Partial<Task> = {}): Stored<Task> => ({ ...aTask({ title: `T${id}`, ...fields }), id });

function overlaps(nodes: readonly LayoutNode[], positions: Positions): string[] {
  const boxes = nodes.map((n) => ({ id: n.id, ...positions[n.id]!, ...nodeSize(n.type) }));
  const found: string[] = [];
  for (const a of boxes)
    for (const b of boxes)
      if (a.id < b.id && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height) found.push(`${a.id}/${b.id}`);
  return found;
}

/** A chain of `count` tasks with a few extra links and some tasks without a project. */
function chain(count: number) {
  const tasks = Array.from({ length: count }, (_, i) =>
    task(i + 1, { projectId: i % 7 === 0 ? undefined : 1 + (i % 5), dependencies: i === 0 ? [] : [i, ...(i > 3 && i % 3 === 0 ? [i - 3] : [])] }),
  );
  const projects = [1, 2, 3, 4, 5].map((id) => ({ id, name: `P${id}`, color: "#00fbfb", type: "active_project" as const, createdAt: new Date(0) }));
  const graph = buildGraph(tasks, projects, null);
  return { nodes: graph.nodes.map(({ id, type }) => ({ id, type })), edges: graph.edges };
}

describe.each([
  ["dagre", dagreLayout],
  ["the quick layout", quickLayout],
])("%s", (_, layout) => {
  it("puts the project left of its entry task and each task right of what it depends on", () => {
    const graph = buildGraph([task(1, { projectId: 1 }), task(2, { projectId: 1, dependencies: [1] })], [{ id: 1, name: "P", color: "#00fbfb", type: "active_project", createdAt: new Date(0) }], null);
    const positions = layout(graph.nodes, graph.edges);
    expect(positions["proj-1"]!.x).toBeLessThan(positions["1"]!.x);
    expect(positions["1"]!.x + 220 + 200).toBeLessThanOrEqual(positions["2"]!.x + 1);
    expect(Math.min(...Object.values(positions).map((p) => p.y))).toBeCloseTo(40);
  });

  it("places every node without overlap", () => {
    const { nodes, edges } = chain(60);
    const positions = layout(nodes, edges);
    expect(Object.keys(positions)).toHaveLength(nodes.length);
    expect(overlaps(nodes, positions)).toEqual([]);
  });
});

describe("the quick layout", () => {
  it("ends on a stored cycle and on edges to nodes that are not drawn", () => {
    const nodes = ["a", "b", "c"].map((id) => ({ id, type: "taskNode" }));
    const edges: LayoutEdge[] = [
      { source: "a", target: "b" },
      { source: "b", target: "c" },
      { source: "c", target: "b" },
      { source: "a", target: "gone" },
      { source: "a", target: "b" },
    ];
    const positions = quickLayout(nodes, edges);
    expect(positions.a!.x).toBeLessThan(positions.b!.x);
    expect(overlaps(nodes, positions)).toEqual([]);
  });

  it("takes over from dagre for large graphs", () => {
    const { nodes, edges } = chain(400);
    expect(layoutGraph(nodes, edges)).toEqual(quickLayout(nodes, edges));
  });
});
