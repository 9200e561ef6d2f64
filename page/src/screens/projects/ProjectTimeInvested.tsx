import { useMemo } from "react";
import { formatClock } from "../../engine/format";
import { runningTotal } from "../../hooks/clock";
import { RunningTime } from "../../frame/RunningTime";
import { db } from "../../store/db";
import { useLive } from "../../store/live";
import { tertiaryText } from "../../frame/kit/readable-color";
import type { Id, Session, Stored, Task } from "../../store/types";

/** The sessions of the project's tasks. One read of each table: a cursor per task would cost more. */
async function liveProjectSessions(projectId: Id): Promise<Stored<Session>[]> {
  const [tasks, sessions] = await Promise.all([db.tasks.toArray(), db.sessions.toArray()]);
  const ids = new Set((tasks as Stored<Task>[]).filter((t) => t.projectId === projectId).map((t) => t.id));
  return (sessions as Stored<Session>[]).filter((s) => ids.has(s.taskId));
}

/** The time worked on the project's tasks, an open session counted up to now. */
export function ProjectTimeInvested({ projectId }: { projectId: Id }) {
  const sessions = useLive(() => liveProjectSessions(projectId), [projectId]);
  const total = useMemo(() => runningTotal(sessions.status === "ready" ? sessions.value : []), [sessions]);
  return (
    <section aria-label="Total_Time_Invested" className="flex flex-col gap-2 bg-card p-4">
      <h2 className="text-[10px] font-bold tracking-widest uppercase" style={{ color: tertiaryText }}>
        Total_Time_Invested
      </h2>
      <p className="font-mono text-3xl">
        <RunningTime total={total} show={formatClock} />
      </p>
    </section>
  );
}
