import { formatClock } from "../../time/format";
import { noTime, type RunningTotal } from "../../time/running-total";
import { RunningTime } from "../../frame/RunningTime";
import { db } from "../../store/db";
import { useLive, valueOr } from "../../store/live";
import { tertiaryText } from "../../frame/kit/readable-color";
import { runningTotalOf } from "../../store/session-totals";
import type { Id } from "../../store/types";

/** The project's time: the kept totals of its tasks, added up. */
async function liveProjectTime(projectId: Id): Promise<RunningTotal> {
  const taskIds = (await db.tasks.where("projectId").equals(projectId).primaryKeys()) as Id[];
  const rows = await db.sessionTotals.bulkGet(taskIds);
  let closed = 0;
  const openStarts: number[] = [];
  for (const row of rows) {
    const time = runningTotalOf(row);
    closed += time.closed;
    openStarts.push(...time.openStarts);
  }
  return { closed, openStarts };
}

/** The time worked on the project's tasks, an open session counted up to now. */
export function ProjectTimeInvested({ projectId }: { projectId: Id }) {
  const total = valueOr(useLive(() => liveProjectTime(projectId), [projectId]), noTime);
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
