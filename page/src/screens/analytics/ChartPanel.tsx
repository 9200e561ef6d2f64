import type { ReactNode } from "react";
import { useChartView } from "./charts/chart-view";

/**
 * A chart's card: a small square in the panel's accent, the title, a subtitle, controls at the
 * right (with "Show as table" for a chart), and the chart or a muted message.
 */
export function ChartPanel({ title, subtitle, accent, controls, empty, children, className, chart = true }: {
  title: string;
  subtitle?: string;
  accent?: string;
  controls?: ReactNode;
  /** Shown in place of the chart when there is nothing to draw. */
  empty?: string;
  children: ReactNode;
  className?: string;
  /** Whether the content is a chart that can be shown as a table. */
  chart?: boolean;
}) {
  const view = useChartView();
  const toggle = chart && !empty ? view.toggle : undefined;
  return (
    <section aria-label={title} data-panel={title} className={`flex min-w-0 flex-col gap-4 border border-border bg-card p-6 ${className ?? ""}`}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="flex items-center gap-2 text-xs font-bold tracking-widest uppercase">
            {accent && <span aria-hidden className="size-2" style={{ background: accent }} />}
            {title}
          </h2>
          {subtitle && <p className="mt-1 text-[10px] text-muted-foreground">{subtitle}</p>}
        </div>
        {toggle ? (
          <div className="flex flex-wrap items-start gap-2">
            {controls}
            {toggle}
          </div>
        ) : (
          controls
        )}
      </div>
      {empty ? <p className="flex min-h-40 items-center justify-center text-xs tracking-widest text-muted-foreground uppercase">{empty}</p> : view.provide(children)}
    </section>
  );
}
