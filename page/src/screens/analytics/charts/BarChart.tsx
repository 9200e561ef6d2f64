import { AxisBottom, AxisLeft } from "@visx/axis";
import { Group } from "@visx/group";
import { LegendOrdinal } from "@visx/legend";
import { readableText } from "../../../frame/kit/readable-color";
import { scaleBand, scaleLinear, scaleOrdinal } from "@visx/scale";
import { Bar } from "@visx/shape";
import { useChartWidth } from "./chart-width";
import { shownCategories, valueDomainTop, valueTicks } from "./axes";
import { ChartTable, useShownAsTable } from "./chart-view";
import { ChartTooltip, type TooltipContent, type TooltipLook } from "./ChartTooltip";
import { focusRing, pointLabel, usePointFocus } from "./usePointFocus";

export interface BarSeries<Row> {
  key: string;
  label: string;
  value: (row: Row) => number;
  fill: string | ((row: Row) => string);
  stroke?: string;
}

export interface TickLook {
  color: string;
  size: number;
  letterSpacing?: string;
}

export interface BarChartProps<Row> {
  /** What the chart shows, for assistive technology. */
  label: string;
  rows: readonly Row[];
  category: (row: Row) => string;
  /** The heading of the categories' column when the chart shows as a table. */
  categoryName: string;
  series: readonly BarSeries<Row>[];
  /** Several series side by side, or stacked in their order from the bottom. */
  layout?: "grouped" | "stacked";
  height: number;
  /** The gap between categories, as a share of a category's width. */
  categoryGap?: number;
  /** Category labels left out after each shown one. */
  skip?: number;
  categoryTicks: TickLook;
  valueTicks: TickLook;
  valueFormat: (value: number) => string;
  wholeNumbers?: boolean;
  /** Axis lines and tick marks; on unless turned off. */
  axisLines?: boolean;
  tooltip: { look: TooltipLook; lines: (row: Row) => TooltipContent["lines"] };
  /** Series names under the chart, in the theme's muted text colour. */
  legend?: { size: number; letterSpacing?: string };
}

const margin = { top: 10, right: 20, bottom: 24, left: 44 };

/** Vertical bars with square corners, one category per row, filling its panel's width. */
export function BarChart<Row>(props: BarChartProps<Row>) {
  const { rows, series, height, layout = "grouped", categoryGap = 0.1 } = props;
  const { parentRef, width } = useChartWidth();
  const points = usePointFocus(rows.length);
  const asTable = useShownAsTable();
  const plotWidth = Math.max(0, width - margin.left - margin.right);
  const plotHeight = height - margin.top - margin.bottom;

  const totals = rows.map((row) => (layout === "stacked" ? series.reduce((sum, s) => sum + s.value(row), 0) : Math.max(...series.map((s) => s.value(row)))));
  const x = scaleBand<number>({ domain: rows.map((_, i) => i), range: [0, plotWidth], paddingInner: categoryGap, paddingOuter: categoryGap / 2 });
  const y = scaleLinear<number>({ domain: [0, valueDomainTop(totals)], range: [plotHeight, 0], nice: true });
  const inner = scaleBand<string>({ domain: series.map((s) => s.key), range: [0, x.bandwidth()], padding: series.length > 1 ? 0.1 : 0 });
  const ticks = valueTicks(y.ticks(5), props.wholeNumbers ?? false);
  const lines = props.axisLines ?? true;
  const fillOf = (s: BarSeries<Row>, row: Row) => (typeof s.fill === "string" ? s.fill : s.fill(row));
  const shown = points.shown === undefined ? undefined : rows[points.shown];

  if (asTable) return <PointTable label={props.label} categoryName={props.categoryName} rows={rows} category={props.category} lines={props.tooltip.lines} />;
  return (
    <div className="relative w-full">
      <div ref={parentRef} style={{ height }}>
      {width > 0 && (
        <svg width={width} height={height} role="group" aria-label={props.label}>
          <Group left={margin.left} top={margin.top}>
            {rows.map((row, i) => {
              const left = x(i) ?? 0;
              let base = 0;
              return (
                <g key={i}>
                  {series.map((s) => {
                    const value = s.value(row);
                    if (layout === "stacked") {
                      const top = y(base + value);
                      const bar = <Bar key={s.key} x={left} y={top} width={x.bandwidth()} height={y(base) - top} fill={fillOf(s, row)} />;
                      base += value;
                      return bar;
                    }
                    const top = y(value);
                    return (
                      <Bar key={s.key} x={left + (inner(s.key) ?? 0)} y={top} width={inner.bandwidth()} height={plotHeight - top}
                        fill={fillOf(s, row)} stroke={s.stroke} strokeWidth={s.stroke ? 1 : 0} />
                    );
                  })}
                  <rect x={left} y={0} width={x.bandwidth()} height={plotHeight} fill="transparent" data-category={props.category(row)}
                    role="img" aria-label={pointLabel(props.category(row), props.tooltip.lines(row))} className="outline-none"
                    {...focusRing(points.focused === i)} {...points.point(i)} />
                </g>
              );
            })}
            <AxisLeft scale={y} tickValues={ticks} tickFormat={(v) => props.valueFormat(Number(v))} hideAxisLine={!lines} hideTicks={!lines}
              stroke="#484847" tickStroke="#484847"
              tickLabelProps={{ style: { fill: readableText(props.valueTicks.color) }, fontSize: props.valueTicks.size, textAnchor: "end", dx: -4, dy: "0.33em" }} />
            <AxisBottom top={plotHeight} scale={x} tickValues={shownCategories(rows.length, props.skip ?? 0)} tickFormat={(i) => props.category(rows[i]!)}
              hideAxisLine={!lines} hideTicks={!lines} stroke="#484847" tickStroke="#484847"
              tickLabelProps={{ style: { fill: readableText(props.categoryTicks.color) }, fontSize: props.categoryTicks.size, letterSpacing: props.categoryTicks.letterSpacing, textAnchor: "middle" }} />
          </Group>
        </svg>
      )}
      </div>
      {shown !== undefined && (
        <ChartTooltip
          at={{ x: margin.left + (x(points.shown!) ?? 0) + x.bandwidth() / 2, y: margin.top + plotHeight / 3 }}
          look={props.tooltip.look}
          content={{ title: props.category(shown), lines: props.tooltip.lines(shown) }}
        />
      )}
      {props.legend && <ChartLegend series={series.map((s) => ({ label: s.label, color: typeof s.fill === "string" ? s.fill : "#484847", stroke: s.stroke }))} look={props.legend} />}
    </div>
  );
}

/** A chart's rows as a table: each row's name, then the values its tooltip shows. */
export function PointTable<Row>({ label, categoryName, rows, category, lines }: {
  label: string;
  categoryName: string;
  rows: readonly Row[];
  category: (row: Row) => string;
  lines: (row: Row) => TooltipContent["lines"];
}) {
  const columns = [categoryName, ...(rows[0] ? lines(rows[0]).map((l) => l.label) : [])];
  return <ChartTable caption={label} columns={columns} rows={rows.map((row) => [category(row), ...lines(row).map((l) => l.value)])} />;
}

/** The names of a chart's series under it, each beside a small square of its colour. */
export function ChartLegend({ series, look }: { series: readonly { label: string; color: string; stroke?: string }[]; look: NonNullable<BarChartProps<unknown>["legend"]> }) {
  const scale = scaleOrdinal({ domain: series.map((s) => s.label), range: series.map((s) => s.color) });
  const strokes = new Map(series.map((s) => [s.label, s.stroke]));
  return (
    <LegendOrdinal scale={scale} direction="row" itemMargin="0 12px 0 0" shapeWidth={10} shapeHeight={10}
      shapeStyle={({ text }) => ({ outline: strokes.get(text) ? `1px solid ${strokes.get(text)}` : undefined, outlineOffset: -1 })}
      labelFormat={(label) => label}
      style={{ fontSize: look.size, color: "var(--muted-foreground)", letterSpacing: look.letterSpacing, textTransform: "uppercase", display: "flex", flexWrap: "wrap", justifyContent: "center", gap: 4, whiteSpace: "nowrap", marginTop: 8 }} />
  );
}
