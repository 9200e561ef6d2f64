import { formatActivityTime } from "../../engine/format";
import { Icon } from "../../frame/kit/Icon";
import type { ActivityLog, Stored } from "../../store/types";
import { MarkdownView } from "./MarkdownView";

export const taskActivityStyles: Readonly<Record<string, { icon: string; color: string }>> = {
  debug_log: { icon: "bug_report", color: "#ffeb3b" },
  timer_started: { icon: "play_circle", color: "#00fbfb" },
  timer_paused: { icon: "pause_circle", color: "#de8eff" },
  timer_stopped: { icon: "stop_circle", color: "#ff6e84" },
  task_completed: { icon: "task_alt", color: "#69fd5d" },
  task_partial_done: { icon: "pending", color: "#b90afc" },
  task_status_changed: { icon: "sync", color: "#00fbfb" },
  task_created: { icon: "add_task", color: "#69fd5d" },
  dependency_added: { icon: "account_tree", color: "#00fbfb" },
  task_linked: { icon: "link", color: "#00fbfb" },
  link_added: { icon: "add_link", color: "#00fbfb" },
};
const otherAction = { icon: "info", color: "#484847" };

export function TaskActivityList({ entries }: { entries: readonly Stored<ActivityLog>[] }) {
  if (entries.length === 0) return null;
  return (
    <section aria-label="Activity Log" className="flex flex-col gap-4">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-bold tracking-widest uppercase">Activity Log</h2>
        <span className="text-[10px] text-muted-foreground">{entries.length} events</span>
      </div>
      <hr />
      <ul className="flex flex-col gap-2">
        {entries.map((entry) => {
          const style = Object.hasOwn(taskActivityStyles, entry.action) ? taskActivityStyles[entry.action]! : otherAction;
          return (
            <li key={entry.id} data-action={entry.action} className="flex gap-3 border-l-2 bg-card p-3" style={{ borderColor: style.color }}>
              <Icon name={style.icon} size={18} style={{ color: style.color }} />
              <div className="flex min-w-0 flex-1 flex-col gap-1">
                <div className="flex items-baseline gap-2">
                  <span className="min-w-0 flex-1 truncate text-[10px] font-bold tracking-widest uppercase">{entry.title}</span>
                  <span className="font-mono text-[10px] text-muted-foreground">{formatActivityTime(entry.createdAt)}</span>
                </div>
                {entry.detail && <MarkdownView text={entry.detail} compact className="text-muted-foreground" />}
                <span className="w-fit px-1.5 py-0.5 text-[9px] font-bold tracking-widest uppercase" style={{ color: style.color, background: `${style.color}1A` }}>
                  {entry.action.replaceAll("_", " ")}
                </span>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
