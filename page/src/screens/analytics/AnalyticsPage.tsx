import { useDeferredValue, useEffect } from "react";
import { formatClock } from "../../time/format";
import { secondaryText } from "../../frame/kit/readable-color";
import { db } from "../../store/db";
import { rebuildSessionTotals } from "../../store/session-totals";
import { EmptyState } from "../tasks/EmptyState";
import { headlineFigures } from "./analytics-data";
import { DailySessionActivity, FocusHoursByWeekday, ProjectBurndown, SessionLengthDistribution, StatusFlowOverTime, TaskTimeBreakdown } from "./ChartPanels";
import { ProjectTimeAllocation, StatusDistribution } from "./OverviewPanels";
import { ScreenHeader } from "./ScreenHeader";
import { AnalyticsStatTile } from "./StatTiles";
import { useOverview, type Overview } from "./overview-records";

const shell = "mx-auto flex w-full max-w-7xl flex-col gap-8 p-4 md:p-8";

export function AnalyticsPage() {
  // The charts follow the records a step behind input: a long recount never holds up a click.
  const overview = useDeferredValue(useOverview());
  useKeptDaysInZone(overview);

  if (!overview) return null;
  if (overview.tasks.length === 0 && overview.sessionCount === 0) {
    return (
      <div className={shell}>
        <h1 className="text-4xl font-black tracking-tighter uppercase">System Performance</h1>
        <EmptyState icon="insights" title="No Analytics Data" description="Start tracking tasks and sessions to see performance metrics" />
      </div>
    );
  }
  return (
    <div className={shell}>
      <ScreenHeader first="System" second="Performance" subtitle="Real-time Node Analytics" label="Status">
        <span className="text-xs font-bold tracking-widest uppercase" style={{ color: secondaryText }}>
          UPLINK ACTIVE
        </span>
      </ScreenHeader>
      <OverviewFigures stats={overview.stats} />
      <TaskTimeBreakdown overview={overview} />
      <DailySessionActivity overview={overview} />
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <FocusHoursByWeekday overview={overview} />
        <SessionLengthDistribution overview={overview} />
      </div>
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <ProjectBurndown overview={overview} />
        <StatusFlowOverTime tasks={overview.tasks} />
      </div>
    </div>
  );
}

/** Days kept in another zone's calendar (the computer moved while the page was open) are computed again; the overview then follows. */
function useKeptDaysInZone(overview: Overview | undefined) {
  const stale = overview !== undefined && !overview.inZone && overview.sessionCount > 0;
  useEffect(() => {
    if (stale) rebuildSessionTotals(db).catch((error: unknown) => console.error("The day totals could not be computed again", error));
  }, [stale]);
}

/** The headline tiles, the status ring and the project allocation, from the kept totals. */
function OverviewFigures({ stats }: Pick<Overview, "stats">) {
  const figures = headlineFigures(stats);
  return (
    <>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <AnalyticsStatTile label="Total Focused Time" value={figures.focusedHours} suffix="hrs" glow="#de8eff" trendIcon="trending_up"
          trendText={`${formatClock(stats.totalFocusedTime)} tracked`} trendColor="#69fd5d" />
        <AnalyticsStatTile label="Tasks Completed" value={String(stats.tasksCompleted)} glow="#00fbfb" trendIcon="check_circle"
          trendText={`${stats.totalTasks} total tasks`} trendColor="#00fbfb" />
        <AnalyticsStatTile label="Focus Velocity" value={figures.velocity} suffix="v" suffixColor="#69fd5d" glow="#69fd5d" trendIcon="bolt"
          trendText={figures.velocityText} trendColor="#69fd5d" />
      </div>
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-12">
        <StatusDistribution distribution={stats.statusDistribution} className="lg:col-span-4" />
        <ProjectTimeAllocation timePerProject={stats.timePerProject} className="lg:col-span-8" />
      </div>
    </>
  );
}
