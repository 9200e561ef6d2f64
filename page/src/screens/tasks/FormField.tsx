import type { ReactNode } from "react";

export const fieldLabel = "text-[10px] font-bold tracking-widest text-muted-foreground uppercase";

/** A form field under its small upper-case label. */
export function FormField({ id, name, children }: { id?: string; name: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <label htmlFor={id} className={fieldLabel}>
        {name}
      </label>
      {children}
    </div>
  );
}
