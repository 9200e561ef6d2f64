import { useEffect, useRef, useState } from "react";
import type { Graph } from "./graph-model";
import type { Positions } from "./layout";
import type { LayoutRequest } from "./layout.worker";

export interface LaidOutGraph {
  graph: Graph;
  positions: Positions;
}

/** A worker of our own; where workers are not to be had, the layout runs here, after the frame is drawn. */
async function layOutHere(graph: Graph): Promise<LaidOutGraph> {
  const { layoutGraph } = await import("./layout");
  return { graph, positions: layoutGraph(layoutNodes(graph), graph.edges) };
}

function startWorker(): Worker | undefined {
  try {
    return new Worker(new URL("./layout.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return undefined;
  }
}

/**
 * The latest graph with its positions, computed in a worker. While a layout runs the previous
 * result stays; a result for a graph that has since changed is dropped.
 */
export function useGraphLayout(graph: Graph | undefined): LaidOutGraph | undefined {
  const [laid, setLaid] = useState<LaidOutGraph>();
  const worker = useRef<Worker | undefined>(undefined);
  const latest = useRef(0);
  const pending = useRef(new Map<number, Graph>());
  const latestGraph = useRef(graph);
  latestGraph.current = graph;

  useEffect(() => {
    const started = startWorker();
    worker.current = started;
    if (!started) return;
    started.onmessage = ({ data }: MessageEvent<{ seq: number; positions: Positions }>) => {
      const laidGraph = pending.current.get(data.seq);
      pending.current.delete(data.seq);
      if (laidGraph && data.seq === latest.current) setLaid({ graph: laidGraph, positions: data.positions });
    };
    // A worker that fails (its script not loaded) hands the work back to the page.
    started.onerror = () => {
      worker.current = undefined;
      const graphs = pending.current;
      const last = graphs.get(latest.current);
      graphs.clear();
      if (last) void layOutHere(last).then((result) => last === latestGraph.current && setLaid(result));
    };
    return () => started.terminate();
  }, []);

  useEffect(() => {
    if (!graph) return;
    const seq = ++latest.current;
    const target = worker.current;
    if (target) {
      pending.current.clear();
      pending.current.set(seq, graph);
      const request: LayoutRequest = { seq, nodes: layoutNodes(graph), edges: graph.edges.map(({ source, target: to }) => ({ source, target: to })) };
      target.postMessage(request);
      return;
    }
    void layOutHere(graph).then((result) => seq === latest.current && setLaid(result));
  }, [graph]);

  return laid;
}

const layoutNodes = (graph: Graph) => graph.nodes.map(({ id, type }) => ({ id, type }));
