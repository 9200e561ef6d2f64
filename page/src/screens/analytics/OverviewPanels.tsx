import { readableText } from "../../frame/kit/readable-color";
import { formatStatusLabel, statusColor } from "../../engine/status";
import type { Stats } from "../../store/stats";
import type { TaskStatus } from "../../store/types";
import { allocationRows, leadingEntry } from "./analytics-data";
import { useChartView } from "./charts/chart-view";
import { RingChart } from "./charts/RingChart";

const panel = "flex min-w-0 flex-col gap-4 border border-border bg-card p-6";
const heading = "text-xs font-bold tracking-widest uppercase";
const emptyText = "py-10 text-center text-xs tracking-widest text-muted-foreground uppercase";

/** Tasks per status as a ring, the largest share in its centre, and a row per status below. */
export function StatusDistribution({ distribution, className }: { distribution: Stats["statusDistribution"]; className?: string }) {
  const entries = (Object.entries(distribution) as [TaskStatus, number][]).map(([status, value]) => ({
    name: formatStatusLabel(status),
    value,
    color: statusColor(status),
  }));
  const leading = leadingEntry(entries);
  const view = useChartView();
  return (
    <section aria-label="Status Distribution" className={`${panel} ${className ?? ""}`}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <h2 className={heading}>Status Distribution</h2>
        {leading && view.toggle}
      </div>
      {!leading ? (
        <p className={emptyText}>No tasks yet</p>
      ) : view.asTable ? (
        view.provide(<RingChart label="Tasks per status" categoryName="Status" valueName="Tasks" entries={entries} size={192} inner={55} outer={75} />)
      ) : (
        <>
          <div className="flex justify-center">
            <RingChart label="Tasks per status" categoryName="Status" valueName="Tasks" entries={entries} size={192} inner={55} outer={75}>
              <span className="text-3xl font-black">{leading.share}%</span>
              <span className="text-[10px] tracking-widest text-muted-foreground uppercase">{leading.entry.name}</span>
            </RingChart>
          </div>
          <ul className="flex flex-col gap-2">
            {entries.map((entry) => (
              <li key={entry.name} className="flex items-center gap-2 text-xs">
                <span aria-hidden className="size-2.5" style={{ background: entry.color }} />
                <span className="flex-1">{entry.name}</span>
                <span className="font-bold">{entry.value}</span>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

/** Hours per project, largest first, each with a glowing bar against the largest. */
export function ProjectTimeAllocation({ timePerProject, className }: { timePerProject: Stats["timePerProject"]; className?: string }) {
  const rows = allocationRows(timePerProject);
  return (
    <section aria-label="Project Time Allocation" className={`${panel} ${className ?? ""}`}>
      <h2 className={heading}>Project Time Allocation</h2>
      {rows.length === 0 ? (
        <p className={emptyText}>No project time tracked yet</p>
      ) : (
        <ul className="flex flex-col gap-5">
          {rows.map((row, i) => (
            <li key={`${row.name}-${i}`} data-slot="allocation-row">
              <div className="mb-2 flex justify-between gap-4 text-xs font-bold uppercase">
                <span>{row.name}</span>
                <span style={{ color: readableText(row.color) }}>{row.hours}h</span>
              </div>
              <div className="h-2 bg-muted">
                <div
                  className="h-full transition-[width] duration-500"
                  style={{ width: `${row.width}%`, background: row.color, boxShadow: `0 0 10px ${row.color}4D` }}
                />
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
