import { useEffect, useRef, useState } from "react";
import type { Graph } from "./graph-model";
import type { Positions } from "./layout";
import type { LayoutRequest } from "./layout.worker";

export interface LaidOutGraph {
  graph: Graph;
  positions: Positions;
}

const layoutNodes = (graph: Graph) => graph.nodes.map(({ id, type }) => ({ id, type }));

/** Where no worker is to be had, the layout runs here, after the frame is drawn. */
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
  /** The graph last asked for, numbered: only its answer is taken. */
  const latest = useRef<{ seq: number; graph?: Graph }>({ seq: 0 });

  const layOutLatestHere = () => {
    const { seq, graph: wanted } = latest.current;
    if (wanted) void layOutHere(wanted).then((result) => seq === latest.current.seq && setLaid(result));
  };

  useEffect(() => {
    const started = startWorker();
    worker.current = started;
    if (!started) return;
    started.onmessage = ({ data }: MessageEvent<{ seq: number; positions: Positions }>) => {
      const { seq, graph: wanted } = latest.current;
      if (wanted && data.seq === seq) setLaid({ graph: wanted, positions: data.positions });
    };
    // A worker that fails (its script not loaded) hands the work back to the page.
    started.onerror = () => {
      worker.current = undefined;
      layOutLatestHere();
    };
    return () => started.terminate();
  }, []);

  useEffect(() => {
    if (!graph) return;
    const seq = latest.current.seq + 1;
    latest.current = { seq, graph };
    if (worker.current) {
      const request: LayoutRequest = { seq, nodes: layoutNodes(graph), edges: graph.edges.map(({ source, target }) => ({ source, target })) };
      worker.current.postMessage(request);
    } else layOutLatestHere();
  }, [graph]);

  return laid;
}
