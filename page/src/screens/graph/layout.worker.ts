// Lays out the graph off the page's thread, so the window never waits for a large layout.
import { layoutGraph, type LayoutEdge, type LayoutNode } from "./layout";

export interface LayoutRequest {
  seq: number;
  nodes: LayoutNode[];
  edges: LayoutEdge[];
}

self.onmessage = ({ data }: MessageEvent<LayoutRequest>) => {
  self.postMessage({ seq: data.seq, positions: layoutGraph(data.nodes, data.edges) });
};
