import { readableText } from "../../frame/kit/readable-color";
import type { TaskPriority } from "../../store/types";

export const priorityStyles: Readonly<Record<TaskPriority, { color: string; label: string }>> = {
  critical: { color: "#ff6e84", label: "Critical" },
  high: { color: "#de8eff", label: "High" },
  medium: { color: "#00fbfb", label: "Medium" },
  low: { color: "#484847", label: "Low" },
};

export function PriorityBadge({ priority }: { priority: TaskPriority }) {
  const { color, label } = priorityStyles[priority] ?? priorityStyles.medium;
  return (
    <span
      data-slot="priority-badge"
      className="inline-flex items-center border-l-2 px-2 py-0.5 text-[10px] font-bold tracking-widest uppercase"
      style={{ color: readableText(color), background: `${color}15`, borderColor: color }}
    >
      {label}
    </span>
  );
}
