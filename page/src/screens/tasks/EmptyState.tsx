import type { ReactNode } from "react";
import { Icon } from "../../frame/kit/Icon";

export function EmptyState({ icon, title, description, action }: { icon: string; title: string; description: string; action?: ReactNode }) {
  return (
    <div data-slot="empty-state" className="flex flex-col items-center gap-4 px-8 py-16 text-center">
      <Icon name={icon} size={64} className="text-muted-foreground/30" />
      <h2 className="font-bold uppercase">{title}</h2>
      <p className="max-w-xs text-[10px] tracking-widest text-muted-foreground uppercase">{description}</p>
      {action}
    </div>
  );
}
