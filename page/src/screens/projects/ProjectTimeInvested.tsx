import { formatClock } from "../../time/format";
import { noTime } from "../../time/running-total";
import { RunningTime } from "../../frame/RunningTime";
import { useLive, valueOr } from "../../store/live";
import { liveProjectTime } from "../../store/queries";
import { tertiaryText } from "../../frame/kit/readable-color";
import type { Id } from "../../store/types";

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
