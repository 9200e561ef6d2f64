import { useDeferredValue, useMemo } from "react";
import { formatClock } from "../../time/format";
import { secondaryText } from "../../frame/kit/readable-color";
import { statsOf } from "../../store/stats";
import { EmptyState } from "../tasks/EmptyState";
import { headlineFigures } from "./analytics-data";
import { DailySessionActivity, FocusHoursByWeekday, ProjectBurndown, SessionLengthDistribution, StatusFlowOverTime, TaskTimeBreakdown } from "./ChartPanels";
import { ProjectTimeAllocation, StatusDistribution } from "./OverviewPanels";
import { ScreenHeader } from "./ScreenHeader";
import { AnalyticsStatTile } from "./StatTiles";
import { useRecords, type Records } from "./useRecords";

const shell = "mx-auto flex w-full max-w-7xl flex-col gap-8 p-4 md:p-8";

export function AnalyticsPage() {
  // The charts follow the records a step behind input: a long recount never holds up a click.
  const records = useDeferredValue(useRecords());

  if (!records) return null;
  if (records.tasks.length === 0 && records.sessions.length === 0) {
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
      <OverviewFigures {...records} />
      <TaskTimeBreakdown {...records} />
      <DailySessionActivity sessions={records.sessions} />
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <FocusHoursByWeekday sessions={records.sessions} />
        <SessionLengthDistribution sessions={records.sessions} />
      </div>
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <ProjectBurndown {...records} />
        <StatusFlowOverTime tasks={records.tasks} />
      </div>
    </div>
  );
}

/** The headline tiles, the status ring and the project allocation: one count over all records. */
function OverviewFigures({ tasks, sessions, projects }: Records) {
  const stats = useMemo(() => statsOf(tasks, sessions, projects), [tasks, sessions, projects]);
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
