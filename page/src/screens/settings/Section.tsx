import type { ReactNode } from "react";

/** A titled panel of the settings screen, marked by its accent colour. */
export function Section({ title, accent, children }: { title: string; accent: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-4 border-t border-border bg-card p-6">
      <h2 className="flex items-center gap-2 text-xs font-bold tracking-widest uppercase">
        <span aria-hidden className="size-2" style={{ background: accent }} />
        {title}
      </h2>
      {children}
    </section>
  );
}
