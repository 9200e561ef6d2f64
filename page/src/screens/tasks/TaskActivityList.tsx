import { formatActivityTime } from "../../time/format";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import type { ActivityLog, Stored } from "../../store/types";
import { activityStyle, taskDetailActions } from "../activity/activity-styles";
import { MarkdownView } from "./MarkdownView";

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
          const style = activityStyle(entry.action, taskDetailActions);
          return (
            <li key={entry.id} data-action={entry.action} className="flex gap-3 border-l-2 bg-card p-3" style={{ borderColor: style.color }}>
              <Icon name={style.icon} size={18} style={{ color: style.color }} />
              <div className="flex min-w-0 flex-1 flex-col gap-1">
                <div className="flex items-baseline gap-2">
                  <span className="min-w-0 flex-1 truncate text-[10px] font-bold tracking-widest uppercase">{entry.title}</span>
                  <span className="font-mono text-[10px] text-muted-foreground">{formatActivityTime(entry.createdAt)}</span>
                </div>
                {entry.detail && <MarkdownView text={entry.detail} compact className="text-muted-foreground" />}
                <span className="w-fit px-1.5 py-0.5 text-[9px] font-bold tracking-widest uppercase" style={{ color: readableText(style.color), background: `${style.color}1A` }}>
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
