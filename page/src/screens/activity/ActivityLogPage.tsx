import { useEffect, useRef, useState } from "react";
import { formatActivityTime, formatRelativeTime } from "../../engine/format";
import { Icon } from "../../frame/kit/Icon";
import { readableText, secondaryText } from "../../frame/kit/readable-color";
import { useSharedLive } from "../../store/live";
import { clearActivityLogs } from "../../store/activity";
import { liveActivityLogs } from "../../store/queries";
import type { ActivityLog, Stored } from "../../store/types";
import { MarkdownView } from "../tasks/MarkdownView";
import { activityStyle } from "./activity-styles";

/** Entries revealed at a time as the list is scrolled. */
export const activityPageSize = 50;

/** How many of `loaded` entries show once the end of `shown` comes near. */
export const revealed = (shown: number, loaded: number) => Math.min(shown + activityPageSize, loaded);

export function ActivityLogPage() {
  const result = useSharedLive(liveActivityLogs);
  const entries = result.status === "ready" ? result.value : [];
  const [shown, setShown] = useState(activityPageSize);
  const sentinel = useRef<HTMLDivElement>(null);
  const loaded = entries.length;

  useEffect(() => {
    if (loaded === 0) setShown(activityPageSize);
    const element = sentinel.current;
    if (!element) return;
    const observer = new IntersectionObserver(([entry]) => entry?.isIntersecting && setShown((count) => revealed(count, loaded)), { rootMargin: "200px" });
    observer.observe(element);
    return () => observer.disconnect();
  }, [loaded]);

  const visible = entries.slice(0, shown);
  const remaining = loaded - visible.length;
  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-8 p-8">
      <header className="flex items-end justify-between gap-4">
        <div>
          <div className="flex items-center gap-2 text-[10px] font-bold tracking-widest uppercase" style={{ color: secondaryText }}>
            <span aria-hidden className="size-2 animate-pulse bg-secondary" />
            System Log
          </div>
          <h1 className="text-4xl font-black tracking-tighter uppercase">
            Activity <span style={{ color: secondaryText }}>Pulse</span>
          </h1>
          <p className="mt-1 text-xs text-muted-foreground">
            {loaded} events recorded{remaining > 0 ? ` · showing ${visible.length}` : ""}
          </p>
        </div>
        {loaded > 0 && (
          <button type="button" onClick={() => void clearActivityLogs()} className="text-xs font-bold tracking-widest uppercase hover:text-destructive focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
            Clear Log
          </button>
        )}
      </header>
      {result.status === "ready" && loaded === 0 ? (
        <div className="flex flex-col items-center gap-4 py-16 text-center text-sm text-muted-foreground">
          <Icon name="monitoring" size={64} className="text-muted-foreground/30" />
          No activity recorded yet. Start working to see events here.
        </div>
      ) : (
        <div className="relative">
          <div aria-hidden className="absolute top-0 bottom-0 left-4 w-px bg-border" />
          <ol className="flex flex-col gap-6">
            {visible.map((entry, i) => (
              <ActivityRow key={entry.id} entry={entry} last={i === visible.length - 1} />
            ))}
          </ol>
          <div ref={sentinel} className="h-px" />
          {remaining > 0 && (
            <p className="mt-4 flex items-center gap-2 pl-12 text-xs text-muted-foreground">
              <Icon name="more_horiz" size={16} className="animate-pulse" />
              Loading more · {remaining} remaining
            </p>
          )}
        </div>
      )}
    </div>
  );
}

function ActivityRow({ entry, last }: { entry: Stored<ActivityLog>; last: boolean }) {
  const style = activityStyle(entry.action);
  const text = readableText(style.color);
  return (
    <li data-action={entry.action} className={`relative flex gap-4 pb-6 ${last ? "" : "border-b border-border/50"}`}>
      <span
        className="relative z-10 flex size-8 shrink-0 items-center justify-center border bg-background"
        style={{ borderColor: style.color, boxShadow: `0 0 8px ${style.color}1A`, color: text }}
      >
        <Icon name={style.icon} size={18} />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div className="flex flex-wrap items-baseline gap-x-3">
          <span className="min-w-0 flex-1 font-bold uppercase">{entry.title}</span>
          <span className="text-[10px] text-muted-foreground">{formatRelativeTime(entry.createdAt)}</span>
          <span className="font-mono text-xs text-muted-foreground uppercase">{formatActivityTime(entry.createdAt)}</span>
        </div>
        {entry.detail && <MarkdownView text={entry.detail} compact className="text-muted-foreground" />}
        <div className="flex items-center gap-2 text-[10px] tracking-widest uppercase">
          <span className="px-1.5 py-0.5 font-bold" style={{ color: text, background: `${style.color}1A` }}>
            {entry.action.replaceAll("_", " ").toUpperCase()}
          </span>
          {entry.entityType && (
            <span className="text-muted-foreground">
              {entry.entityType}
              {entry.entityId !== undefined ? ` #${entry.entityId}` : ""}
            </span>
          )}
        </div>
      </div>
    </li>
  );
}
