// Positions for the graph: a layered layout running left to right (dagre). Pure, so it runs in the
// layout worker and in tests alike.
import dagre from "@dagrejs/dagre";
import { isLargeGraph, nodeSize } from "./graph-sizes";

export interface LayoutNode {
  id: string;
  type: string;
}

export interface LayoutEdge {
  source: string;
  target: string;
}

/** Top-left corners by node id. */
export type Positions = Record<string, { x: number; y: number }>;

const nodeGap = 40;
const rankGap = 200;
const margin = 40;

/** Positions for the graph: dagre with the screen's settings, or the quick layout for large graphs. */
export function layoutGraph(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): Positions {
  return isLargeGraph(nodes.length, edges.length) ? quickLayout(nodes, edges) : dagreLayout(nodes, edges);
}

export function dagreLayout(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): Positions {
  const graph = new dagre.graphlib.Graph();
  graph.setGraph({ rankdir: "LR", nodesep: nodeGap, ranksep: rankGap, marginx: margin, marginy: margin });
  graph.setDefaultEdgeLabel(() => ({}));
  for (const node of nodes) graph.setNode(node.id, { ...nodeSize(node.type) });
  for (const edge of edges) graph.setEdge(edge.source, edge.target);
  dagre.layout(graph);
  const positions: Positions = {};
  for (const node of nodes) {
    const { x, y, width, height } = graph.node(node.id);
    positions[node.id] = { x: x! - width / 2, y: y! - height / 2 };
  }
  return positions;
}

/**
 * A layered layout in near-linear time, for graphs too large for dagre. Each node stands one layer
 * right of the furthest of its prerequisites (a stored cycle is cut where it is met); within a
 * layer, nodes are sorted by the mean height of their prerequisites and placed as close to it as
 * the nodes above them allow. No crossing reduction beyond that, so large graphs show at once.
 */
export function quickLayout(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): Positions {
  const index = new Map(nodes.map((node, i) => [node.id, i]));
  const predecessors: number[][] = nodes.map(() => []);
  const successors: number[][] = nodes.map(() => []);
  const pairs = new Set<string>();
  for (const { source, target } of edges) {
    const [from, to] = [index.get(source), index.get(target)];
    const pair = `${source}\u0000${target}`;
    if (from === undefined || to === undefined || from === to || pairs.has(pair)) continue;
    pairs.add(pair);
    predecessors[to]!.push(from);
    successors[from]!.push(to);
  }

  // Layers, longest path first (Kahn's order); what a cycle leaves over follows in node order.
  const layer = nodes.map(() => 0);
  const waiting = predecessors.map((p) => p.length);
  const placed = nodes.map(() => false);
  const queue = nodes.map((_, i) => i).filter((i) => waiting[i] === 0);
  const settle = (i: number) => {
    if (placed[i]) return;
    placed[i] = true;
    for (const next of successors[i]!) {
      layer[next] = Math.max(layer[next]!, layer[i]! + 1);
      if (--waiting[next]! === 0) queue.push(next);
    }
  };
  let head = 0;
  const drain = () => {
    while (head < queue.length) settle(queue[head++]!);
  };
  drain();
  for (let i = 0; i < nodes.length; i++) {
    if (placed[i]) continue;
    layer[i] = Math.max(0, ...predecessors[i]!.filter((p) => placed[p]).map((p) => layer[p]! + 1));
    settle(i);
    drain();
  }

  const layers: number[][] = [];
  nodes.forEach((_, i) => (layers[layer[i]!] ??= []).push(i));
  const sizes = nodes.map((node) => nodeSize(node.type));
  const centre: number[] = nodes.map(() => 0);
  const positions: Positions = {};
  let left = margin;
  let top = Infinity;
  for (const members of layers) {
    if (!members) continue;
    const width = Math.max(...members.map((i) => sizes[i]!.width));
    const wanted = (i: number) => {
      const from = predecessors[i]!.filter((p) => layer[p]! < layer[i]!);
      return from.length ? from.reduce((sum, p) => sum + centre[p]!, 0) / from.length : Infinity;
    };
    const order = members.map((i) => ({ i, want: wanted(i) })).sort((a, b) => a.want - b.want);
    let bottom = -Infinity;
    for (const { i, want } of order) {
      const { width: w, height: h } = sizes[i]!;
      const y = Math.max(Number.isFinite(want) ? want - h / 2 : -Infinity, Number.isFinite(bottom) ? bottom + nodeGap : 0);
      centre[i] = y + h / 2;
      bottom = y + h;
      top = Math.min(top, y);
      positions[nodes[i]!.id] = { x: left + (width - w) / 2, y };
    }
    left += width + rankGap;
  }
  // The top of the highest node stands one margin below the canvas's top, as in dagre's layout.
  for (const position of Object.values(positions)) position.y += margin - top;
  return positions;
}
