import { AxisBottom, AxisLeft } from "@visx/axis";
import { Group } from "@visx/group";
import { useParentSize } from "@visx/responsive";
import { readableText } from "../../../frame/kit/readable-color";
import { scaleBand, scaleLinear } from "@visx/scale";
import { Bar } from "@visx/shape";
import { useState } from "react";
import { valueDomainTop } from "./axes";
import type { TickLook } from "./BarChart";
import { ChartTooltip, type TooltipContent, type TooltipLook } from "./ChartTooltip";

export interface HorizontalBarChartProps<Row> {
  label: string;
  rows: readonly Row[];
  category: (row: Row) => string;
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
  const { parentRef, width } = useParentSize({ debounceTime: 50 });
  const [hovered, setHovered] = useState<number>();
  const left = margin.left + categoryWidth;
  const plotWidth = Math.max(0, width - left - margin.right);
  const plotHeight = height - margin.top - margin.bottom;
  const y = scaleBand<number>({ domain: rows.map((_, i) => i), range: [0, plotHeight], paddingInner: 0.1, paddingOuter: 0.05 });
  const x = scaleLinear<number>({ domain: [0, valueDomainTop(rows.map(props.value))], range: [0, plotWidth], nice: true });

  return (
    <div className="relative w-full">
      <div ref={parentRef} style={{ height }}>
        {width > 0 && (
          <svg width={width} height={height} role="img" aria-label={props.label}>
            <Group left={left} top={margin.top}>
              {rows.map((row, i) => (
                <g key={i}>
                  <Bar x={0} y={y(i) ?? 0} width={x(props.value(row))} height={y.bandwidth()} fill={props.fill(row)} />
                  <rect x={-categoryWidth} y={y(i) ?? 0} width={plotWidth + categoryWidth} height={y.bandwidth()} fill="transparent"
                    data-category={props.category(row)} onMouseEnter={() => setHovered(i)} onMouseLeave={() => setHovered(undefined)} />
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
      {hovered !== undefined && rows[hovered] !== undefined && (
        <ChartTooltip
          at={{ x: left + plotWidth / 2, y: margin.top + (y(hovered) ?? 0) }}
          look={props.tooltip.look}
          content={{ title: props.category(rows[hovered]!), lines: props.tooltip.lines(rows[hovered]!) }}
        />
      )}
    </div>
  );
}
