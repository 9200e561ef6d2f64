// The six chart panels of the analytics overview, each computing its own rows from the overview's
// records and sums.
import { useMemo, useState } from "react";
import { formatStatusLabel, statusColor } from "../../engine/status";
import { primaryText } from "../../frame/kit/readable-color";
import { db } from "../../store/db";
import { useLiveKept } from "../../store/live";
import { taskStatuses, type Task } from "../../store/types";
import { burndownRows, dayRows, lengthRows, rangeBounds, statusFlow, taskSums, taskTimeRows, weekdayRows } from "./analytics-data";
import { hoursTick } from "./charts/axes";
import { BarChart, type TickLook } from "./charts/BarChart";
import { panelTooltip } from "./charts/ChartTooltip";
import { HorizontalBarChart } from "./charts/HorizontalBarChart";
import { StackedAreaChart } from "./charts/StackedAreaChart";
import { ChartPanel } from "./ChartPanel";
import { DateRangePicker, type PickedRange } from "./DateRangePicker";
import { daySumsWithin, type Overview } from "./overview-records";
import { ProjectFilterSelect } from "./ProjectFilterSelect";

const ticks: TickLook = { color: "#adaaaa", size: 10 };
const dateTicks: TickLook = { color: "#adaaaa", size: 9 };
const legend = { size: 10 };
const hours = (value: number) => `${value.toFixed(2)}h`;
const accents = { primary: "#de8eff", secondary: "#00fbfb", tertiary: "#69fd5d" };

/** Milliseconds per task of the sessions started within a picked range, read through the index of starts; nothing without a range. */
async function taskSumsWithin(range: PickedRange) {
  if (!range) return undefined;
  const bounds = rangeBounds(range);
  const [earliest, latest] = [new Date(-8.64e15), new Date(8.64e15)];
  const sessions = await db.sessions
    .where("start")
    .between(Number.isFinite(bounds.from) ? new Date(bounds.from) : earliest, Number.isFinite(bounds.to) ? new Date(bounds.to) : latest, true, true)
    .toArray();
  return taskSums(sessions, bounds);
}

export function TaskTimeBreakdown({ overview }: { overview: Overview }) {
  const { tasks, projects, taskTime } = overview;
  const [project, setProject] = useState("all");
  const [range, setRange] = useState<PickedRange>();
  // Without a range the kept sums per task; with one, the sums of the sessions within it, the
  // last ones shown until they are read (so the controls stay in place meanwhile).
  const within = useLiveKept(() => taskSumsWithin(range), [range]);
  const sums = (range && within.status === "ready" && within.value) || taskTime;
  const rows = useMemo(() => taskTimeRows(tasks, projects, sums, project === "all" ? "all" : Number(project)), [tasks, projects, sums, project]);
  return (
    <ChartPanel
      title="Task Time Breakdown"
      subtitle="Hours spent per task"
      accent={accents.primary}
      controls={
        <div className="flex flex-wrap gap-2">
          <ProjectFilterSelect value={project} onChange={setProject} projects={projects} />
          <DateRangePicker label="Task time range" value={range} onChange={setRange} />
        </div>
      }
      empty={rows.length === 0 ? "No task data for selected filters" : undefined}
    >
      <HorizontalBarChart
        label="Hours per task"
        categoryName="Task"
        rows={rows}
        category={(r) => r.name}
        value={(r) => r.hours}
        fill={(r) => r.fill}
        height={400}
        categoryWidth={150}
        ticks={ticks}
        valueFormat={hoursTick}
        tooltip={{ look: panelTooltip("rgba(222,142,255,0.2)"), lines: (r) => [{ label: "Time", value: hours(r.hours) }] }}
      />
    </ChartPanel>
  );
}

/** The default range of the daily chart: 30 days before now, at the same time of day, to now. */
function lastThirtyDays(): PickedRange {
  const to = new Date();
  const from = new Date(to);
  from.setDate(from.getDate() - 30);
  return { from, to };
}

export function DailySessionActivity({ overview }: { overview: Overview }) {
  const [range, setRange] = useState<PickedRange>(lastThirtyDays);
  const rows = useMemo(() => dayRows(daySumsWithin(overview, range), range), [overview, range]);
  return (
    <ChartPanel
      title="Daily Session Activity"
      subtitle="Total hours worked per day"
      accent={accents.secondary}
      controls={<DateRangePicker label="Daily activity range" value={range} onChange={setRange} />}
      empty={rows.length === 0 ? "No session data for selected range" : undefined}
    >
      <BarChart
        label="Hours per day"
        categoryName="Day"
        rows={rows}
        category={(r) => r.label}
        series={[{ key: "hours", label: "Hours", value: (r) => r.hours, fill: accents.secondary }]}
        height={300}
        skip={Math.floor(rows.length / 10)}
        categoryTicks={dateTicks}
        valueTicks={ticks}
        valueFormat={hoursTick}
        tooltip={{ look: panelTooltip("rgba(0,251,251,0.2)"), lines: (r) => [{ label: "Hours", value: hours(r.hours) }] }}
      />
    </ChartPanel>
  );
}

export function FocusHoursByWeekday({ overview: { days, sessionCount } }: { overview: Overview }) {
  const rows = useMemo(() => weekdayRows(days), [days]);
  return (
    <ChartPanel
      title="Focus Hours by Day of Week"
      subtitle="Average hours per day — reveals your rhythm"
      accent={accents.tertiary}
      empty={sessionCount === 0 ? "No session data" : undefined}
    >
      <BarChart
        label="Average hours per weekday"
        categoryName="Weekday"
        rows={rows}
        category={(r) => r.day}
        series={[{ key: "avgHours", label: "Avg/Week", value: (r) => r.avgHours, fill: (r) => (r.bright ? "#69fd5d" : "#69fd5d60") }]}
        height={250}
        categoryTicks={ticks}
        valueTicks={ticks}
        valueFormat={hoursTick}
        tooltip={{ look: panelTooltip("rgba(105,253,93,0.2)"), lines: (r) => [{ label: "Avg/Week", value: hours(r.avgHours) }] }}
      />
    </ChartPanel>
  );
}

export function SessionLengthDistribution({ overview: { lengths } }: { overview: Overview }) {
  const { rows, deepWorkShare } = useMemo(() => lengthRows(lengths), [lengths]);
  const closed = rows.reduce((sum, r) => sum + r.count, 0);
  return (
    <ChartPanel
      title="Session Length Distribution"
      subtitle="How long are your typical work sessions?"
      accent={accents.primary}
      controls={
        <div className="text-right">
          <div className="text-2xl font-black" style={{ color: primaryText }}>
            {deepWorkShare}%
          </div>
          <div className="text-[10px] tracking-widest text-muted-foreground uppercase">Deep Work (1h+)</div>
        </div>
      }
      empty={closed === 0 ? "No completed sessions to analyze" : undefined}
    >
      <BarChart
        label="Sessions per length"
        categoryName="Length"
        rows={rows}
        category={(r) => r.label}
        series={[{ key: "count", label: "Count", value: (r) => r.count, fill: accents.primary }]}
        height={250}
        categoryTicks={ticks}
        valueTicks={ticks}
        valueFormat={String}
        wholeNumbers
        tooltip={{ look: panelTooltip("rgba(222,142,255,0.2)"), lines: (r) => [{ label: "Count", value: `${r.count} sessions` }] }}
      />
    </ChartPanel>
  );
}

export function ProjectBurndown({ overview: { tasks, projects, stats } }: { overview: Overview }) {
  const rows = useMemo(
    () => burndownRows(tasks, projects, new Map(stats.timePerProject.map((p) => [p.projectId, p.totalTime]))),
    [tasks, projects, stats],
  );
  return (
    <ChartPanel
      title="Project Burndown"
      subtitle="Estimated vs actual time per project — are you over or under-estimating?"
      accent={accents.secondary}
      empty={rows.length === 0 ? "No project data with estimates or tracked time" : undefined}
    >
      <BarChart
        label="Estimated and actual hours per project"
        categoryName="Project"
        rows={rows}
        category={(r) => r.name}
        series={[
          { key: "estimated", label: "Estimated", value: (r) => r.estimated, fill: "#00fbfb40", stroke: "#00fbfb" },
          { key: "actual", label: "Actual", value: (r) => r.actual, fill: "#00fbfb" },
        ]}
        height={300}
        categoryTicks={ticks}
        valueTicks={ticks}
        valueFormat={hoursTick}
        legend={legend}
        tooltip={{
          look: panelTooltip("rgba(0,251,251,0.2)"),
          lines: (r) => [
            { label: "Estimated", value: hours(r.estimated) },
            { label: "Actual", value: hours(r.actual) },
          ],
        }}
      />
    </ChartPanel>
  );
}

const flowSeries = taskStatuses.map((status) => ({ key: status, label: formatStatusLabel(status), color: statusColor(status) }));

export function StatusFlowOverTime({ tasks }: { tasks: readonly Task[] }) {
  const rows = useMemo(() => statusFlow(tasks), [tasks]);
  return (
    <ChartPanel
      title="Status Flow Over Time"
      subtitle="Task status distribution as your project grows — are tasks moving or getting stuck?"
      accent={accents.primary}
      empty={tasks.length === 0 ? "No task data to visualize" : undefined}
    >
      <StackedAreaChart
        label="Tasks per status by day"
        categoryName="Day"
        rows={rows}
        category={(r) => r.label}
        series={flowSeries}
        height={300}
        skip={Math.floor(rows.length / 8)}
        categoryTicks={dateTicks}
        valueTicks={ticks}
        tooltip={{ ...panelTooltip("rgba(222,142,255,0.2)", 11), title: { color: "#ffffff", fontSize: 10 } }}
        legend={legend}
      />
    </ChartPanel>
  );
}

