import { Group } from "@visx/group";
import { Pie } from "@visx/shape";

export interface RingEntry {
  name: string;
  value: number;
  color: string;
}

/** A ring of slices in a square, 2° apart, without outlines; the centre is the caller's. */
export function RingChart({ label, entries, size, inner, outer, children }: {
  label: string;
  entries: readonly RingEntry[];
  size: number;
  inner: number;
  outer: number;
  children?: React.ReactNode;
}) {
  return (
    <div className="relative" style={{ width: size, height: size }}>
      <svg width={size} height={size} role="img" aria-label={label}>
        <Group top={size / 2} left={size / 2}>
          <Pie data={entries as RingEntry[]} pieValue={(e) => e.value} pieSort={null} pieSortValues={null} innerRadius={inner} outerRadius={outer}
            padAngle={(2 * Math.PI) / 180}>
            {({ arcs, path }) => arcs.map((arc) => <path key={arc.data.name} d={path(arc) ?? ""} fill={arc.data.color} stroke="none" />)}
          </Pie>
        </Group>
      </svg>
      <div className="absolute inset-0 flex flex-col items-center justify-center">{children}</div>
    </div>
  );
}
