import { AxisBottom, AxisLeft } from "@visx/axis";
import { Group } from "@visx/group";
import { readableText } from "../../../frame/kit/readable-color";
import { scaleBand, scaleLinear } from "@visx/scale";
import { Bar } from "@visx/shape";
import { valueDomainTop } from "./axes";
import { PointTable, type TickLook } from "./BarChart";
import { useShownAsTable } from "./chart-view";
import { ChartTooltip, type TooltipContent, type TooltipLook } from "./ChartTooltip";
import { focusRing, pointLabel, usePointFocus } from "./usePointFocus";
import { useChartWidth } from "./chart-width";

export interface HorizontalBarChartProps<Row> {
  label: string;
  rows: readonly Row[];
  category: (row: Row) => string;
  /** The heading of the categories' column when the chart shows as a table. */
  categoryName: string;
  value: (row: Row) => number;
  fill: (row: Row) => string;
  height: number;
  /** Space for the category names at the left. */
  categoryWidth: number;
  ticks: TickLook;
  valueFormat: (value: number) => string;
  tooltip: { look: TooltipLook; lines: (row: Row) => TooltipContent["lines"] };
}

const margin = { top: 10, right: 20, bottom: 24, left: 20 };

/** Horizontal bars, one row each, the names on the left, values along the bottom. */
export function HorizontalBarChart<Row>(props: HorizontalBarChartProps<Row>) {
  const { rows, height, categoryWidth } = props;
  const { parentRef, width } = useChartWidth();
  const points = usePointFocus(rows.length);
  const asTable = useShownAsTable();
  const left = margin.left + categoryWidth;
  const plotWidth = Math.max(0, width - left - margin.right);
  const plotHeight = height - margin.top - margin.bottom;
  const y = scaleBand<number>({ domain: rows.map((_, i) => i), range: [0, plotHeight], paddingInner: 0.1, paddingOuter: 0.05 });
  const x = scaleLinear<number>({ domain: [0, valueDomainTop(rows.map(props.value))], range: [0, plotWidth], nice: true });
  const shown = points.shown === undefined ? undefined : rows[points.shown];

  if (asTable) return <PointTable label={props.label} categoryName={props.categoryName} rows={rows} category={props.category} lines={props.tooltip.lines} />;
  return (
    <div className="relative w-full">
      <div ref={parentRef} style={{ height }}>
        {width > 0 && (
          <svg width={width} height={height} role="group" aria-label={props.label}>
            <Group left={left} top={margin.top}>
              {rows.map((row, i) => (
                <g key={i}>
                  <Bar x={0} y={y(i) ?? 0} width={x(props.value(row))} height={y.bandwidth()} fill={props.fill(row)} />
                  <rect x={-categoryWidth} y={y(i) ?? 0} width={plotWidth + categoryWidth} height={y.bandwidth()} fill="transparent"
                    data-category={props.category(row)} role="img" aria-label={pointLabel(props.category(row), props.tooltip.lines(row))} className="outline-none"
                    {...focusRing(points.focused === i)} {...points.point(i)} />
                </g>
              ))}
              <AxisLeft scale={y} tickValues={rows.map((_, i) => i)} tickFormat={(i) => props.category(rows[i]!)} stroke="#484847" tickStroke="#484847"
                tickLabelProps={{ style: { fill: readableText(props.ticks.color) }, fontSize: props.ticks.size, textAnchor: "end", dx: -4, dy: "0.33em" }} />
              <AxisBottom top={plotHeight} scale={x} numTicks={5} tickFormat={(v) => props.valueFormat(Number(v))} stroke="#484847" tickStroke="#484847"
                tickLabelProps={{ style: { fill: readableText(props.ticks.color) }, fontSize: props.ticks.size, textAnchor: "middle" }} />
            </Group>
          </svg>
        )}
      </div>
      {shown !== undefined && (
        <ChartTooltip
          at={{ x: left + plotWidth / 2, y: margin.top + (y(points.shown!) ?? 0) }}
          look={props.tooltip.look}
          content={{ title: props.category(shown), lines: props.tooltip.lines(shown) }}
        />
      )}
    </div>
  );
}
