import { memo, useMemo } from "react";
import { formatClock, formatSessionStart } from "../../time/format";
import { runningTotal } from "../../time/running-total";
import { RunningTime } from "../../frame/RunningTime";
import { useNearViewport } from "../../frame/useNearViewport";
import type { Session, Stored, Task } from "../../store/types";
import { AddTimeButton } from "./AddTimeDialog";
import { blocksOf } from "./LazyCardBlock";
import { SessionRowActions } from "./SessionRowActions";

/** Rows are drawn and watched in blocks of this many, only while near the viewport. */
const rowsPerBlock = 40;
/** The gap between rows, and between blocks (the list's `gap-4`). */
const gapPx = 16;
/**
 * A row's height with the gap below it, as last measured on this page: an empty block's box takes
 * it, so coming back to a long timeline puts the same rows where they were.
 */
let rowHeight = 67;

/** One session; an open one's duration follows the clock, and only that text redraws. */
const SessionRow = memo(function SessionRow({ session }: { session: Stored<Session> }) {
  const open = session.end === undefined;
  return (
    <li data-open={open} className="relative flex flex-col gap-0.5">
      <span className={`absolute top-1 -left-[21px] size-2.5 border-2 bg-card ${open ? "border-secondary" : "border-tertiary"}`} />
      <div className="flex items-start justify-between gap-2">
        <span className={`font-mono text-xs ${open ? "text-secondary" : "text-muted-foreground"}`}>{formatSessionStart(session.start)}</span>
        <SessionRowActions session={session} />
      </div>
      <span className="text-xs">{open ? "Active session" : "Completed session"}</span>
      <span className="font-mono text-[10px] text-muted-foreground">
        Duration: <RunningTime total={runningTotal([session])} show={formatClock} />
      </span>
    </li>
  );
});

/** A block of rows, drawn while near the viewport; elsewhere an empty box of the rows' height. */
const SessionBlock = memo(function SessionBlock({ sessions }: { sessions: readonly Stored<Session>[] }) {
  const { box, near, height } = useNearViewport<HTMLOListElement>(sessions.length * rowHeight - gapPx);
  const measure = (list: HTMLOListElement | null) => {
    box.current = list;
    // A full block holds one gap fewer than rows; the gap after it belongs to the outer list.
    if (list && near && sessions.length === rowsPerBlock && list.isConnected) rowHeight = (list.getBoundingClientRect().height + gapPx) / rowsPerBlock;
  };
  return (
    <ol ref={measure} aria-hidden={!near || undefined} className="flex flex-col gap-4" style={near ? undefined : { height }}>
      {near && sessions.map((session) => <SessionRow key={session.id} session={session} />)}
    </ol>
  );
});

/** The task's sessions, newest first; an open session's duration moves with the clock. */
export function SessionTimeline({ task, sessions }: { task: Stored<Task>; sessions: readonly Stored<Session>[] }) {
  // Cut from the oldest, so a new session changes only the newest block; each is shown newest first.
  const blocks = useMemo(() => blocksOf(sessions, rowsPerBlock).map((block) => block.reverse()).reverse(), [sessions]);
  return (
    <section aria-label="Session Timeline" className="flex flex-col gap-4 bg-card p-4">
      <h2 className="text-sm font-bold tracking-widest text-primary uppercase">Session Timeline</h2>
      {sessions.length === 0 ? (
        <p className="text-xs text-muted-foreground italic">No sessions recorded yet.</p>
      ) : (
        <div className="flex flex-col gap-4 border-l border-border pl-4">
          {blocks.map((block) => (
            <SessionBlock key={block.at(-1)!.id} sessions={block} />
          ))}
        </div>
      )}
      <AddTimeButton task={task} />
    </section>
  );
}
