import { effectiveStatus, effectiveStatusColor, formatStatusLabel, statusColor } from "../../engine/status";
import { readableText } from "../../frame/kit/readable-color";
import type { Task, TaskStatus } from "../../store/types";

/**
 * A status label in its colour. Given the task and all tasks, a blocked task whose dependencies
 * are done reads "Unblocked" in green; given the status alone, the plain label.
 */
export function StatusBadge({ status, task, allTasks }: { status: TaskStatus; task?: Task; allTasks?: readonly Task[] }) {
  const effective = task && allTasks ? effectiveStatus(task, allTasks) : { label: formatStatusLabel(status), status };
  const color = task && allTasks ? effectiveStatusColor(effective) : statusColor(status);
  return (
    <span
      data-slot="status-badge"
      className="inline-flex items-center gap-2 border-l-2 px-2 py-0.5 text-[10px] font-bold tracking-widest uppercase"
      style={{ color: readableText(color), background: `${color}15`, borderColor: color }}
    >
      {status === "in_progress" && <span className="pulse-active size-1.5" style={{ background: color }} />}
      {effective.label}
    </span>
  );
}
