import { AxisBottom, AxisLeft } from "@visx/axis";
import { curveMonotoneX } from "@visx/curve";
import { Group } from "@visx/group";
import { readableText } from "../../../frame/kit/readable-color";
import { useGrowingCount } from "../../../frame/useGrowingCount";
import { scaleLinear, scalePoint } from "@visx/scale";
import { AreaStack } from "@visx/shape";
import { useChartWidth } from "./chart-width";
import { shownCategories, valueDomainTop, valueTicks } from "./axes";
import { ChartLegend, type TickLook } from "./BarChart";
import { ChartTable, useShownAsTable } from "./chart-view";
import { ChartTooltip, type TooltipLook } from "./ChartTooltip";
import { focusRing, pointLabel, usePointFocus } from "./usePointFocus";

export interface AreaSeries {
  key: string;
  /** The series' name in the legend. */
  label: string;
  color: string;
}

export interface StackedAreaChartProps<Row extends Record<string, unknown>> {
  label: string;
  rows: readonly Row[];
  category: (row: Row) => string;
  /** The heading of the categories' column when the chart shows as a table. */
  categoryName: string;
  /** Stacked from the bottom in this order. */
  series: readonly AreaSeries[];
  height: number;
  skip: number;
  categoryTicks: TickLook;
  valueTicks: TickLook;
  tooltip: TooltipLook;
  legend: { size: number };
}

const margin = { top: 10, right: 20, bottom: 24, left: 44 };

/** Stacked areas with smooth (monotone) curves, each filled at 0.6 opacity and outlined in its colour. */
export function StackedAreaChart<Row extends Record<string, unknown>>(props: StackedAreaChartProps<Row>) {
  const { rows, series, height } = props;
  const { parentRef, width } = useChartWidth();
  const focus = usePointFocus(rows.length);
  // A point's target per day (about 1,900 over five years): the areas show at once, the targets
  // follow over the next frames, so no single frame draws them all.
  const targets = useGrowingCount(width > 0 ? rows.length : 0, 200, 400);
  const asTable = useShownAsTable();
  const plotWidth = Math.max(0, width - margin.left - margin.right);
  const plotHeight = height - margin.top - margin.bottom;
  const valueOf = (row: Row, key: string) => Number(row[key] ?? 0);
  // A single day is drawn across the whole width, as a band rather than a line of no width.
  const points = rows.length === 1 ? [rows[0]!, rows[0]!] : rows;
  const x = scalePoint<number>({ domain: points.map((_, i) => i), range: [0, plotWidth] });
  const y = scaleLinear<number>({ domain: [0, valueDomainTop(rows.map((row) => series.reduce((sum, s) => sum + valueOf(row, s.key), 0)))], range: [plotHeight, 0], nice: true });
  const step = rows.length > 1 ? plotWidth / (rows.length - 1) : plotWidth;
  const labelAt = (i: number) => (rows.length === 1 ? plotWidth / 2 : (x(i) ?? 0));
  const colors = new Map(series.map((s) => [s.key, s.color]));
  // Each series by the name it is stored under, in stacking order.
  const lines = (row: Row) => series.map((s) => ({ label: s.key, value: String(valueOf(row, s.key)), color: s.color }));
  const shown = focus.shown === undefined ? undefined : rows[focus.shown];

  if (asTable) {
    return <ChartTable caption={props.label} columns={[props.categoryName, ...series.map((s) => s.label)]}
      rows={rows.map((row) => [props.category(row), ...series.map((s) => String(valueOf(row, s.key)))])} />;
  }
  return (
    <div className="relative w-full">
      <div ref={parentRef} style={{ height }}>
        {width > 0 && (
          <svg width={width} height={height} role="group" aria-label={props.label}>
            <Group left={margin.left} top={margin.top}>
              <AreaStack<{ row: Row; i: number }, string>
                keys={series.map((s) => s.key)}
                data={points.map((row, i) => ({ row, i }))}
                value={(point, key) => valueOf(point.row, key)}
                x={(d) => x(d.data.i) ?? 0}
                y0={(d) => y(d[0])}
                y1={(d) => y(d[1])}
                curve={curveMonotoneX}
              >
                {({ stacks, path }) =>
                  stacks.map((stack) => (
                    <path key={String(stack.key)} d={path(stack) ?? ""} fill={colors.get(String(stack.key))} fillOpacity={0.6} stroke={colors.get(String(stack.key))} strokeWidth={1} />
                  ))
                }
              </AreaStack>
              {rows.slice(0, targets).map((row, i) => (
                <rect key={i} x={rows.length === 1 ? 0 : (x(i) ?? 0) - step / 2} y={0} width={step} height={plotHeight} fill="transparent" data-category={props.category(row)}
                  role="img" aria-label={pointLabel(props.category(row), series.map((s) => ({ label: s.label, value: String(valueOf(row, s.key)) })))}
                  className="outline-none" {...focusRing(focus.focused === i)} {...focus.point(i)} />
              ))}
              <AxisLeft scale={y} tickValues={valueTicks(y.ticks(5), true)} tickFormat={(v) => String(v)} stroke="#484847" tickStroke="#484847"
                tickLabelProps={{ style: { fill: readableText(props.valueTicks.color) }, fontSize: props.valueTicks.size, textAnchor: "end", dx: -4, dy: "0.33em" }} />
              <AxisBottom top={plotHeight} scale={x} tickValues={shownCategories(rows.length, props.skip)} tickFormat={(i) => props.category(rows[i]!)}
                stroke="#484847" tickStroke="#484847"
                tickLabelProps={{ style: { fill: readableText(props.categoryTicks.color) }, fontSize: props.categoryTicks.size, textAnchor: "middle" }} />
            </Group>
          </svg>
        )}
      </div>
      {shown !== undefined && (
        <ChartTooltip at={{ x: margin.left + labelAt(focus.shown!), y: margin.top + plotHeight / 4 }} look={props.tooltip} content={{ title: props.category(shown), lines: lines(shown) }} />
      )}
      <ChartLegend series={series.map((s) => ({ label: s.label, color: s.color }))} look={props.legend} />
    </div>
  );
}
