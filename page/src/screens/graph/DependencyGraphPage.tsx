import "@xyflow/react/dist/style.css";
import "./graph.css";
import { Background, BackgroundVariant, Controls, Panel, Position, ReactFlow, useEdgesState, useNodesState, useViewportStore, type Edge, type Node } from "@xyflow/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { Link } from "react-router";
import { formatStatusLabel, statusColor } from "../../engine/status";
import { useSharedLive, valueOr } from "../../store/live";
import { liveProjects, liveTasks } from "../../store/queries";
import { taskStatuses, type Id } from "../../store/types";
import { buildGraph, chipActive, filterGroups, filterIdentity, toggleFilter, type FilterGroup, type GraphFilter } from "./graph-model";
import { isLargeGraph, nodeSize } from "./graph-sizes";
import { GraphTaskPanel } from "./GraphTaskPanel";
import { nodeTypes } from "./GraphNodes";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import { useGraphLayout, type LaidOutGraph } from "./useGraphLayout";

function Title() {
  return (
    <h1 className="text-3xl font-black tracking-tight uppercase">
      Dependency <span className="text-primary">Flux_Graph</span>
    </h1>
  );
}

export function DependencyGraphPage() {
  const tasksResult = useSharedLive(liveTasks);
  const tasks = valueOr(tasksResult, []);
  const projects = valueOr(useSharedLive(liveProjects), []);
  const [filter, setFilter] = useState<GraphFilter>(null);
  const [selected, setSelected] = useState<Id>();
  const [hintClosed, setHintClosed] = useState(false);

  const taskMap = useMemo(() => new Map(tasks.map((t) => [t.id, t])), [tasks]);
  const groups = useMemo(() => filterGroups(tasks, projects), [tasks, projects]);
  const graph = useMemo(() => (tasksResult.status === "ready" ? buildGraph(tasks, projects, filter) : undefined), [tasksResult, tasks, projects, filter]);
  const laid = useGraphLayout(graph);

  if (tasksResult.status === "pending") return null;
  if (tasks.length === 0) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-4 p-16 text-center">
        <Title />
        <p className="text-sm text-muted-foreground">No tasks found. Create tasks with dependencies to visualize the graph.</p>
        <Link to="/tasks/new" className="bg-primary px-4 py-2 text-xs font-black tracking-widest text-primary-foreground uppercase">
          Create Task
        </Link>
      </div>
    );
  }

  const active = tasks.filter((t) => t.status === "in_progress").length;
  const selectedTask = selected === undefined ? undefined : taskMap.get(selected);
  const identity = filterIdentity(filter);
  // The canvas shows a layout made for the filter it stands for; a new filter waits for its own.
  const shown = laid && filterIdentity(laid.graph.filter) === identity ? laid : undefined;

  return (
    // The window's height less the top bar, the content's padding and the timer bar below it.
    <div className="flex flex-col" style={{ height: "calc(100vh - 5rem - max(1rem, var(--timer-bar-height, 0px)))" }}>
      <header className="flex flex-wrap items-end justify-between gap-4 px-2 pt-2 pb-4">
        <div>
          <Title />
          <p className="text-[10px] tracking-widest text-muted-foreground uppercase">System Topology</p>
        </div>
        <div className="flex gap-8 text-right">
          <div>
            <p className="text-[10px] tracking-widest text-muted-foreground uppercase">Active Nodes</p>
            <p data-slot="active-nodes" className="font-mono text-2xl text-primary">
              {active}
            </p>
          </div>
          <div>
            <p className="text-[10px] tracking-widest text-muted-foreground uppercase">System Load</p>
            <p data-slot="system-load" className="font-mono text-2xl">
              {graph?.dependencyEdges ?? 0} edges
            </p>
          </div>
        </div>
      </header>
      {groups.length > 0 && <FilterRow groups={groups} filter={filter} onChange={setFilter} />}
      {shown && shown.graph.dependencyEdges === 0 && !hintClosed && (
        // A strip above the canvas, never over a node, that the user can put away.
        <div data-slot="no-edges" className="flex items-start justify-between gap-3 border-t bg-card/50 py-2 pr-2 pl-4">
          <div className="flex flex-col gap-1">
            <p className="font-bold uppercase">No dependency edges found</p>
            <p className="text-xs text-muted-foreground">
              Tasks are shown but have no dependencies linking them.
              <br />
              Add dependencies to tasks to see the graph connections.
            </p>
          </div>
          <button type="button" aria-label="Dismiss" onClick={() => setHintClosed(true)}
            className="grid size-7 shrink-0 place-items-center text-muted-foreground hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
            <Icon name="close" size={18} />
          </button>
        </div>
      )}
      <div className="relative min-h-0 flex-1 border-t">
        {shown ? (
          <Canvas key={identity} laid={shown} onSelect={setSelected} />
        ) : (
          <p role="status" data-slot="laying-out" className="absolute inset-0 grid place-items-center text-xs tracking-widest text-muted-foreground uppercase">
            laying out…
          </p>
        )}
        {shown && laid !== undefined && laid.graph !== graph && (
          <p role="status" data-slot="laying-out" className="absolute top-3 left-1/2 -translate-x-1/2 text-[10px] tracking-widest text-muted-foreground uppercase">
            laying out…
          </p>
        )}
        {selectedTask && <GraphTaskPanel task={selectedTask} allTasks={tasks} taskMap={taskMap} onClose={() => setSelected(undefined)} />}
      </div>
    </div>
  );
}

function FilterRow({ groups, filter, onChange }: { groups: readonly FilterGroup[]; filter: GraphFilter; onChange(filter: GraphFilter): void }) {
  const chip = "flex items-center gap-2 border px-3 py-1 text-[10px] font-bold tracking-widest uppercase transition-colors";
  // Inactive chips take the theme's muted text and border: faint white would be unreadable, and lost in the light theme.
  const inactive = { background: "transparent", borderColor: "var(--border)", color: "var(--muted-foreground)" };
  return (
    <div role="group" aria-label="Filter" className="flex flex-wrap items-center gap-2 px-2 pb-4">
      <span className="text-[10px] tracking-widest text-muted-foreground uppercase">Filter</span>
      <button
        type="button"
        aria-pressed={filter === null}
        onClick={() => onChange(null)}
        className={chip}
        style={filter === null ? { background: "rgba(0, 251, 251, 0.1)", borderColor: "#00fbfb", color: readableText("#00fbfb") } : inactive}
      >
        All
      </button>
      {groups.map((group) => {
        const on = chipActive(filter, group.key);
        return (
          <button
            key={group.key}
            type="button"
            aria-pressed={on}
            onClick={() => onChange(toggleFilter(filter, group.key, groups.length))}
            className={chip}
            style={on ? { background: `${group.color}15`, borderColor: group.color, color: readableText(group.color) } : inactive}
          >
            <span className="size-2 rounded-full" style={{ background: group.color, opacity: on ? 1 : 0.3 }} />
            {group.label}
            <span className="text-[9px] font-normal">{group.count}</span>
          </button>
        );
      })}
    </div>
  );
}

const handleSize = 8;

/**
 * The canvas's nodes with their sizes and handles given, as the canvas would measure them: it then
 * draws only the nodes in view from the start, instead of drawing every node once to measure it.
 */
function toFlow(laid: LaidOutGraph): { nodes: Node[]; edges: Edge[] } {
  return {
    nodes: laid.graph.nodes.map((node) => {
      const { width, height } = nodeSize(node.type);
      const middle = height / 2 - handleSize / 2;
      const source = { type: "source" as const, position: Position.Right, x: width - handleSize / 2, y: middle, width: handleSize, height: handleSize };
      const target = { type: "target" as const, position: Position.Left, x: -handleSize / 2, y: middle, width: handleSize, height: handleSize };
      return {
        ...node,
        position: laid.positions[node.id] ?? { x: 0, y: 0 },
        width,
        height,
        measured: { width, height },
        handles: node.type === "taskNode" ? [target, source] : [source],
      };
    }),
    edges: laid.graph.edges,
  };
}

/**
 * A large graph is fitted no further out than this: at a smaller zoom every node would be in view
 * and drawn at once, for seconds. The controls still zoom out further.
 */
const largeGraphFitZoom = 0.25;
/** Room on the left for the status legend, so that a fitted graph starts beside it. */
const fitPadding = { top: "24px", bottom: "24px", right: "24px", left: "180px" } as const;

/**
 * Dots shrink with the zoom: below this they are under half a pixel at 8 % opacity, unseen, yet
 * painting them (thousands in view) cost most of a frame while panning.
 */
const dotsMinZoom = 0.5;

function DotGrid() {
  const shown = useViewportStore((state) => state.transform[2] >= dotsMinZoom);
  return shown ? <Background variant={BackgroundVariant.Dots} gap={20} size={1} color="rgba(0, 251, 251, 0.08)" /> : null;
}

/** The canvas for one filter: fitted once when it appears; later layouts keep the view. */
function Canvas({ laid, onSelect }: { laid: LaidOutGraph; onSelect(id: Id): void }) {
  const flow = useMemo(() => toFlow(laid), [laid]);
  const large = isLargeGraph(laid.graph.nodes.length, laid.graph.edges.length);
  const [nodes, setNodes, onNodesChange] = useNodesState(flow.nodes);
  const [edges, setEdges, onEdgesChange] = useEdgesState(flow.edges);
  useEffect(() => {
    setNodes(flow.nodes);
    setEdges(flow.edges);
  }, [flow, setNodes, setEdges]);
  // Marked on the element itself, not through React: a redraw of the canvas at each start and end
  // would cost more than the mark saves.
  const canvas = useRef<HTMLDivElement>(null);
  const moving = (on: boolean) => canvas.current?.classList.toggle("graph-moving", on);
  return (
    <ReactFlow
      ref={canvas}
      // While the view moves, the running edges' dashes hold still: painted without a GPU, their
      // animation had every frame of a pan redraw each of them (26 against 49 frames a second).
      onMoveStart={() => moving(true)}
      onMoveEnd={() => moving(false)}
      nodes={nodes}
      edges={edges}
      onNodesChange={onNodesChange}
      onEdgesChange={onEdgesChange}
      nodeTypes={nodeTypes}
      // Only a click or a key selects: the canvas also selects a node when a drag starts, and a
      // node moved aside should not open its panel.
      onNodeClick={(_, node) => node.type === "taskNode" && onSelect(Number(node.id))}
      onKeyDown={(event) => {
        const target = event.target as Element;
        if ((event.key === "Enter" || event.key === " ") && target.matches(".react-flow__node-taskNode")) onSelect(Number(target.getAttribute("data-id")));
      }}
      fitView
      fitViewOptions={{ padding: fitPadding, ...(large ? { minZoom: largeGraphFitZoom } : {}) }}
      minZoom={0.05}
      // Blurring what lies behind each of hundreds of nodes costs more than a frame.
      className={large ? "graph-large" : undefined}
      onlyRenderVisibleElements
      proOptions={{ hideAttribution: true }}
      deleteKeyCode={null}
    >
      <DotGrid />
      <Controls showInteractive={false} />
      <Panel position="top-left" className="flex flex-col gap-1 bg-card/80 p-3 backdrop-blur">
        <h2 className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">Status Legend</h2>
        {taskStatuses.map((status) => (
          <div key={status} className="flex items-center gap-2 text-xs">
            <span className="size-2 rounded-full" style={{ background: statusColor(status), boxShadow: `0 0 6px ${statusColor(status)}` }} />
            {formatStatusLabel(status)}
          </div>
        ))}
      </Panel>
    </ReactFlow>
  );
}

