import { useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { formatActivityTime, formatRelativeTime } from "../../time/format";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "../../frame/kit/alert-dialog";
import { Icon } from "../../frame/kit/Icon";
import { readableText, secondaryText } from "../../frame/kit/readable-color";
import { useLive } from "../../store/live";
import { clearActivityLogs } from "../../store/activity";
import type { ActivityLog, Stored } from "../../store/types";
import { ChoiceSelect } from "../tasks/ChoiceSelect";
import { MarkdownView } from "../tasks/MarkdownView";
import { activityLoadSize, activityWindow, allActions, entityPath, type ActivityWindow } from "./activity-log";
import { activityStyle } from "./activity-styles";

/** Entries revealed at a time as the list is scrolled. */
export const activityPageSize = 50;

/** How many of `loaded` entries show once the end of `shown` comes near. */
export const revealed = (shown: number, loaded: number) => Math.min(shown + activityPageSize, loaded);

/** An action as its badge shows it. */
const actionLabel = (action: string) => action.replaceAll("_", " ").toUpperCase();

export function ActivityLogPage() {
  const [action, setAction] = useState(allActions);
  const [limit, setLimit] = useState(activityLoadSize);
  const result = useLive(() => activityWindow(action, limit), [action, limit]);
  // While more entries or another kind load, the list shown so far stays in place.
  const last = useRef<ActivityWindow>(undefined);
  if (result.status === "ready") last.current = result.value;
  const ready = last.current;
  const entries = ready?.entries ?? [];
  const total = ready?.total ?? 0;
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

  const choose = (next: string) => {
    setAction(next);
    setLimit(activityLoadSize);
    setShown(activityPageSize);
  };
  const visible = entries.slice(0, shown);
  const remaining = loaded - visible.length;
  const actions = ready?.actions ?? [];
  const choices = [
    { value: allActions, label: "All kinds" },
    // A chosen kind stays offered while its last entry is gone, so the select still shows it.
    ...[...new Set([...actions, ...(action === allActions ? [] : [action])])].sort().map((value) => ({ value, label: actionLabel(value) })),
  ];
  // The log is empty whatever the filter: a cleared log starts again with every kind.
  const empty = ready !== undefined && actions.length === 0;
  useEffect(() => {
    if (empty) setAction(allActions);
  }, [empty]);
  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-8 p-8">
      <header className="flex items-end justify-between gap-4">
        <div>
          <div className="flex items-center gap-2 text-[10px] font-bold tracking-widest uppercase" style={{ color: secondaryText }}>
            <span aria-hidden className="size-2 pulse-soft bg-secondary" />
            System Log
          </div>
          <h1 className="text-4xl font-black tracking-tighter uppercase">
            Activity <span style={{ color: secondaryText }}>Pulse</span>
          </h1>
          <p className="mt-1 text-xs text-muted-foreground">
            {total} events recorded{visible.length < total ? ` · showing ${visible.length}` : ""}
          </p>
        </div>
        {ready && !empty && (
          <div className="flex items-center gap-4">
            <ChoiceSelect name="Filter by kind" value={action} choices={choices} onChange={choose} upperCase className="w-56"
              prefix={action === allActions ? undefined : <ActionIcon action={action} />} />
            <ClearLog />
          </div>
        )}
      </header>
      {empty ? (
        <div className="flex flex-col items-center gap-4 py-16 text-center text-sm text-muted-foreground">
          <Icon name="monitoring" size={64} className="text-muted-foreground/30" />
          No activity recorded yet. Start working to see events here.
        </div>
      ) : (
        <div className="relative">
          <div aria-hidden className="absolute top-0 bottom-0 left-4 w-px bg-border" />
          <ol className="flex flex-col gap-6">
            {visible.map((entry, i) => (
              <ActivityRow key={entry.id} entry={entry} last={i === visible.length - 1} linked={ready?.linked} />
            ))}
          </ol>
          <div ref={sentinel} className="h-px" />
          {remaining > 0 && (
            <p className="mt-4 flex items-center gap-2 pl-12 text-xs text-muted-foreground">
              <Icon name="more_horiz" size={16} className="pulse-soft" />
              Loading more · {remaining} remaining
            </p>
          )}
          {remaining === 0 && loaded < total && (
            <button type="button" onClick={() => setLimit(loaded + activityLoadSize)}
              className="mt-4 ml-12 flex min-h-8 items-center gap-2 border border-border px-3 text-xs font-bold tracking-widest uppercase hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
              <Icon name="expand_more" size={16} />
              Show more · {total - loaded} older
            </button>
          )}
        </div>
      )}
    </div>
  );
}

function ActionIcon({ action }: { action: string }) {
  const style = activityStyle(action);
  return (
    <span className="flex" style={{ color: readableText(style.color) }}>
      <Icon name={style.icon} size={16} />
    </span>
  );
}

/** "Clear Log" and the question it asks first. */
function ClearLog() {
  return (
    <AlertDialog>
      <AlertDialogTrigger asChild>
        <button type="button" className="min-h-6 text-xs font-bold tracking-widest uppercase hover:text-destructive focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
          Clear Log
        </button>
      </AlertDialogTrigger>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Clear Activity Log?</AlertDialogTitle>
          <AlertDialogDescription>This will permanently delete every activity entry, of all kinds. This action cannot be undone.</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction onClick={() => void clearActivityLogs()}>Confirm Clear</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

function ActivityRow({ entry, last, linked }: { entry: Stored<ActivityLog>; last: boolean; linked: ReadonlySet<string> | undefined }) {
  const style = activityStyle(entry.action);
  const text = readableText(style.color);
  const path = entityPath(entry);
  const entity = `${entry.entityType}${entry.entityId !== undefined ? ` #${entry.entityId}` : ""}`;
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
            {actionLabel(entry.action)}
          </span>
          {entry.entityType &&
            (path && linked?.has(path) ? (
              <Link to={path} className="inline-flex min-h-6 items-center text-muted-foreground underline underline-offset-2 hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
                {entity}
              </Link>
            ) : (
              <span className="text-muted-foreground">{entity}</span>
            ))}
        </div>
      </div>
    </li>
  );
}
