import { memo } from "react";
import { formatClock, formatSessionStart } from "../../engine/format";
import { runningTotal } from "../../hooks/clock";
import { RunningTime } from "../../frame/RunningTime";
import { useGrowingCount } from "../../frame/useGrowingCount";
import type { Session, Stored } from "../../store/types";

/** One session; an open one's duration follows the clock, and only that text redraws. */
const SessionRow = memo(function SessionRow({ session }: { session: Stored<Session> }) {
  const open = session.end === undefined;
  return (
    <li data-open={open} className="relative flex flex-col gap-0.5">
      <span className={`absolute top-1 -left-[21px] size-2.5 border-2 bg-card ${open ? "border-secondary" : "border-tertiary"}`} />
      <span className={`font-mono text-xs ${open ? "text-secondary" : "text-muted-foreground"}`}>{formatSessionStart(session.start)}</span>
      <span className="text-xs">{open ? "Active session" : "Completed session"}</span>
      <span className="font-mono text-[10px] text-muted-foreground">
        Duration: <RunningTime total={runningTotal([session])} show={formatClock} />
      </span>
    </li>
  );
});

/** The task's sessions, newest first; an open session's duration moves with the clock. */
export function SessionTimeline({ sessions }: { sessions: readonly Stored<Session>[] }) {
  const shown = useGrowingCount(sessions.length);
  const newestFirst = sessions.slice(sessions.length - shown).reverse();
  return (
    <section aria-label="Session Timeline" className="flex flex-col gap-4 bg-card p-4">
      <h2 className="text-sm font-bold tracking-widest text-primary uppercase">Session Timeline</h2>
      {sessions.length === 0 ? (
        <p className="text-xs text-muted-foreground italic">No sessions recorded yet.</p>
      ) : (
        <ol className="flex flex-col gap-4 border-l border-border pl-4">
          {newestFirst.map((session) => (
            <SessionRow key={session.id} session={session} />
          ))}
        </ol>
      )}
    </section>
  );
}
