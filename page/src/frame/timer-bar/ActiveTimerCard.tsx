import { Link } from "react-router";
import { formatClock } from "../../time/format";
import { runningTotal } from "../../time/running-total";
import { RunningTime } from "../RunningTime";
import { logActivity } from "../../store/activity";
import { useLive } from "../../store/live";
import { liveTask } from "../../store/queries";
import type { Session, Stored, Task } from "../../store/types";
import { Button } from "../kit/button";
import { tertiaryText } from "../kit/readable-color";
import { Icon } from "../kit/Icon";
import { playTimerPause } from "../sound/cues";
import { toast } from "../toast";

interface Props {
  session: Stored<Session>;
  pauseTask(task: Stored<Task>): Promise<void>;
}

export function ActiveTimerCard({ session, pauseTask }: Props) {
  const found = useLive(() => liveTask(session.taskId), [session.taskId]);
  const task = found.status === "ready" ? found.value : undefined;
  const title = task?.title ?? "Loading…";
  const pause = () => {
    if (!task) return;
    pauseTask(task).catch(() => undefined);
    playTimerPause();
    toast.info(`Paused: ${task.title}`);
    void logActivity("timer_paused", `Paused: ${task.title}`, { entityType: "task", entityId: task.id }).catch(() => undefined);
  };
  return (
    <div className="flex min-w-0 items-center gap-3 px-4 py-2" data-timer-entry="active">
      <span className="flex" style={{ color: tertiaryText }}>
        <Icon name="play_arrow" size={20} className="pulse-active" />
      </span>
      <Link
        to={`/tasks/${session.taskId}`}
        className="min-w-0 flex-1 truncate text-[10px] tracking-widest text-foreground uppercase hover:text-secondary"
      >
        {title}
      </Link>
      {/* The neon green is unreadable on the light palette: there the digits take its dark partner. */}
      <span className="font-mono text-xl font-bold tracking-tight text-tertiary-foreground tabular-nums dark:text-tertiary dark:[text-shadow:0_0_8px_rgba(105,253,93,0.5)]">
        <RunningTime total={runningTotal([session])} show={formatClock} />
      </span>
      <Button variant="ghost" size="icon-sm" aria-label={`Pause ${task ? task.title : "task"}`} onClick={pause} className="text-muted-foreground">
        <Icon name="pause" size={20} />
      </Button>
    </div>
  );
}
