import { useEffect, useMemo, useRef, useState } from "react";
import { cn } from "../../frame/kit/cn";
import type { Id } from "../../store/types";
import { useLive, useLiveKept, useSharedLive, valueOr } from "../../store/live";
import { liveLatestSessions, liveProjects, liveSessionsSince, liveTaskFacts } from "../../store/queries";
import { hoursTick } from "./charts/axes";
import { BarChart, type TickLook } from "./charts/BarChart";
import { ChartPanel } from "./ChartPanel";
import { ExportMenu } from "./ExportMenu";
import { ScreenHeader } from "./ScreenHeader";
import { SessionTable } from "./SessionTable";
import { TimelineStatTile } from "./StatTiles";
import { allocationColors, allocationWindows, resourceAllocation, sevenDayFigures, uptime, windowStart, type AllocationRow, type AllocationWindow } from "./timeline-data";

const ticks: TickLook = { color: "#888", size: 10 };
const weekdayTicks: TickLook = { ...ticks, letterSpacing: "0.1em" };
const tooltipLook = { background: "#0a0a0a", border: "#222", fontSize: 11, radius: 0, title: { color: "#888" } };

/** Sessions the table shows at first, and how many more each "Show more" adds. */
const tablePage = 20;

/** The longest window the screen shows: every window starts at most 30 days before it is chosen. */
const readSince = (openedAt: number) => new Date(windowStart("month", openedAt));

export function TimelinePage() {
  // The seven-day window is fixed when the screen opens.
  const [openedAt] = useState(Date.now);
  const [allocation, setAllocation] = useState<{ window: AllocationWindow; from: number }>(() => ({ window: "week", from: windowStart("week", Date.now()) }));
  const [tableRows, setTableRows] = useState(tablePage);
  // Only the latest sessions the table shows (with their tasks), the first and the sessions of the
  // last 30 days are read, through the index of starts. The table's query comes first and is apart
  // from the 30 days, so a session that ends shows in the table without waiting for thousands.
  const shownTaskIds = useRef<Id[]>([]);
  const tableResult = useLiveKept(() => liveLatestSessions(tableRows, shownTaskIds.current), [tableRows]);
  const recentResult = useLive(() => liveSessionsSince(readSince(openedAt)), [openedAt]);
  // Of all tasks only counts and the blocked ones' ids, through the status index.
  const factsResult = useSharedLive(liveTaskFacts);
  const projectsResult = useSharedLive(liveProjects);
  const table = tableResult.status === "ready" ? tableResult.value : undefined;
  const recent = recentResult.status === "ready" ? recentResult.value : undefined;
  const facts = factsResult.status === "ready" ? factsResult.value : undefined;
  useEffect(() => {
    if (table) shownTaskIds.current = [...table.tasks.keys()];
  }, [table]);

  const figures = useMemo(() => recent && facts && sevenDayFigures(recent, facts, openedAt, Date.now()), [recent, facts, openedAt]);
  const running = useMemo(() => (table ? uptime(table.first, Date.now()) : undefined), [table]);
  const rows = useMemo(() => (recent ? resourceAllocation(recent, allocation.from, Date.now()) : []), [recent, allocation]);
  const projectById = useMemo(() => new Map(valueOr(projectsResult, []).map((p) => [p.id, p])), [projectsResult]);

  if (!table || !figures || projectsResult.status !== "ready") return null;
  const latest = table.latest;
  const tiles = [
    { label: "Weekly Output", value: figures.weeklyHours.toFixed(1), suffix: "hrs", borderColor: "#00fbfb", trend: figures.weeklyHours > 0 ? "+active" : "idle", trendUp: figures.weeklyHours > 0 },
    { label: "Deep Work Ratio", value: String(figures.deepWorkRatio), suffix: "%", borderColor: "#de8eff", trend: figures.deepWorkRatio >= 50 ? "optimal" : "below target", trendUp: figures.deepWorkRatio >= 50 },
    { label: "Tasks Completed", value: String(figures.tasksCompleted), borderColor: "#69fd5d", trend: `of ${figures.totalTasks} total`, trendUp: figures.tasksCompleted > 0 },
    { label: "Blocked Time", value: figures.blockedHours.toFixed(1), suffix: "hrs", borderColor: "#ff6e84", trend: figures.blockedHours > 0 ? "needs attention" : "clear", trendUp: figures.blockedHours === 0 },
  ];

  return (
    <div className="mx-auto flex w-full max-w-7xl flex-col gap-8 p-4 md:p-8">
      <ScreenHeader first="Execution" second="Timeline" subtitle="System Monitor" label="Uptime">
        <span data-slot="uptime" className="font-mono text-sm font-bold">
          {running}
        </span>
      </ScreenHeader>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
        {tiles.map((tile) => (
          <TimelineStatTile key={tile.label} {...tile} />
        ))}
      </div>
      <ChartPanel
        title="Resource Allocation"
        controls={
          <div role="group" aria-label="Allocation window" className="flex gap-1">
            {allocationWindows.map((window) => (
              <button
                key={window}
                type="button"
                aria-pressed={allocation.window === window}
                onClick={() => setAllocation({ window, from: windowStart(window, Date.now()) })}
                className={cn(
                  "px-3 py-1 text-[10px] font-bold tracking-widest uppercase focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
                  allocation.window === window ? "bg-primary text-primary-foreground" : "bg-muted text-foreground hover:bg-muted/70",
                )}
              >
                {window}
              </button>
            ))}
          </div>
        }
      >
        <BarChart<AllocationRow>
          label={`Hours per weekday, ${allocation.window} window`}
          rows={rows}
          category={(r) => r.day}
          categoryName="Weekday"
          layout="stacked"
          series={allocationColors.map((s) => ({ key: s.key, label: s.label, value: (r) => r[s.key], fill: s.color }))}
          height={288}
          categoryGap={0.2}
          categoryTicks={weekdayTicks}
          valueTicks={ticks}
          valueFormat={hoursTick}
          axisLines={false}
          legend={{ size: 10, letterSpacing: "0.1em" }}
          tooltip={{ look: tooltipLook, lines: (r) => allocationColors.map((s) => ({ label: s.label, value: `${r[s.key]}h`, color: s.color })) }}
        />
      </ChartPanel>
      <ChartPanel
        title="Live Session Stream"
        chart={false}
        controls={<ExportMenu />}
        empty={latest.length === 0 ? "No session data available" : undefined}
      >
        <SessionTable sessions={latest} tasks={table.tasks} projects={projectById} now={Date.now()} />
        <div className="flex flex-wrap items-center justify-between gap-3 text-[10px] tracking-widest text-muted-foreground uppercase">
          <span role="status">
            Showing {latest.length} of {table.total} sessions
          </span>
          {latest.length < table.total && (
            <button
              type="button"
              onClick={() => setTableRows((shown) => shown + tablePage)}
              className="min-h-6 bg-muted px-3 py-1 font-bold text-foreground hover:bg-muted/70 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
            >
              Show {Math.min(tablePage, table.total - latest.length)} more
            </button>
          )}
        </div>
      </ChartPanel>
    </div>
  );
}
