import { Group } from "@visx/group";
import { Pie } from "@visx/shape";
import { ChartTable, useShownAsTable } from "./chart-view";
import { ChartTooltip, panelTooltip } from "./ChartTooltip";
import { focusRing, pointLabel, usePointFocus } from "./usePointFocus";

export interface RingEntry {
  name: string;
  value: number;
  color: string;
}

/**
 * A ring of slices in a square, 2° apart, without outlines; the centre is the caller's. Each
 * slice can be focused, and shows its count in a tooltip.
 */
export function RingChart({ label, categoryName, valueName, entries, size, inner, outer, children }: {
  label: string;
  /** The headings of the table the ring shows as. */
  categoryName: string;
  valueName: string;
  entries: readonly RingEntry[];
  size: number;
  inner: number;
  outer: number;
  children?: React.ReactNode;
}) {
  const points = usePointFocus(entries.length);
  const asTable = useShownAsTable();
  const shown = points.shown === undefined ? undefined : entries[points.shown];
  if (asTable) return <ChartTable caption={label} columns={[categoryName, valueName]} rows={entries.map((e) => [e.name, String(e.value)])} />;
  return (
    <div className="relative" style={{ width: size, height: size }}>
      <svg width={size} height={size} role="group" aria-label={label}>
        <Group top={size / 2} left={size / 2}>
          <Pie data={entries as RingEntry[]} pieValue={(e) => e.value} pieSort={null} pieSortValues={null} innerRadius={inner} outerRadius={outer}
            padAngle={(2 * Math.PI) / 180}>
            {({ arcs, path }) =>
              arcs.map((arc) => {
                const i = entries.indexOf(arc.data);
                return (
                  <path key={arc.data.name} d={path(arc) ?? ""} fill={arc.data.color} stroke="none" role="img" className="outline-none"
                    aria-label={pointLabel(arc.data.name, [{ label: valueName, value: String(arc.data.value) }])} {...focusRing(points.focused === i)} {...points.point(i)} />
                );
              })
            }
          </Pie>
        </Group>
      </svg>
      <div className="pointer-events-none absolute inset-0 flex flex-col items-center justify-center">{children}</div>
      {shown && (
        <ChartTooltip at={{ x: size / 2, y: size - 24 }} look={panelTooltip(shown.color)} content={{ title: shown.name, lines: [{ label: valueName, value: String(shown.value) }] }} />
      )}
    </div>
  );
}
