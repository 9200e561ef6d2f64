// Node sizes and the size from which a graph counts as large. No other imports: the layout
// worker loads this, and nothing of the page's database.

export const graphNodeSizes: Readonly<Record<string, { width: number; height: number }>> = {
  taskNode: { width: 220, height: 120 },
  projectNode: { width: 200, height: 80 },
};
export const nodeSize = (type: string | undefined) => graphNodeSizes[type ?? ""] ?? graphNodeSizes.taskNode!;

/**
 * From this many nodes plus edges on, dagre takes seconds (its long edges become chains of
 * placeholder nodes): the quick layered layout takes its place, and the view is fitted less far out.
 */
export const largeGraph = 400;

export const isLargeGraph = (nodes: number, edges: number) => nodes + edges >= largeGraph;
