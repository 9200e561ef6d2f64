import { memo, useMemo } from "react";
import { Link } from "react-router";
import { formatClock } from "../../time/format";
import { totalAt } from "../../time/running-total";
import { useLiveTaskTime } from "../../hooks/useLiveTaskTime";
import { logActivity } from "../../store/activity";
import type { Stored, Task } from "../../store/types";
import { Button } from "../kit/button";
import { tertiaryText } from "../kit/readable-color";
import { Icon } from "../kit/Icon";
import { playTimerStart } from "../sound/cues";
import { toast } from "../toast";

interface Props {
  task: Stored<Task>;
  startTask(task: Stored<Task>): Promise<void>;
}

// Dimmed to 80% in the dark palette, as far as its small muted title keeps a readable contrast; the
// light palette dims it by its muted colours alone, since dimmed muted text would fall below that there.
// Its time changes only with its sessions, so it does not redraw on the tick.
export const PausedTimerCard = memo(function PausedTimerCard({ task, startTask }: Props) {
  const time = useLiveTaskTime(task.id);
  // Recomputed when the task's sessions change, not on every tick.
  const tracked = useMemo(() => totalAt(time, Date.now()), [time]);
  const resume = () => {
    startTask(task).catch(() => undefined);
    playTimerStart();
    toast.success(`Resumed: ${task.title}`);
    void logActivity("timer_started", `Resumed: ${task.title}`, { entityType: "task", entityId: task.id }).catch(() => undefined);
  };
  return (
    <div className="flex min-w-0 items-center gap-3 px-4 py-2 transition-opacity dark:opacity-80 dark:hover:opacity-100" data-timer-entry="paused">
      <Icon name="pause" size={20} className="text-primary" />
      <Link to={`/tasks/${task.id}`} className="min-w-0 flex-1 truncate text-[10px] tracking-widest text-muted-foreground uppercase hover:text-secondary">
        {task.title}
      </Link>
      <span className="font-mono text-xl font-bold tracking-tight text-muted-foreground tabular-nums">{formatClock(tracked)}</span>
      <Button variant="ghost" size="icon-sm" aria-label={`Resume ${task.title}`} onClick={resume} style={{ color: tertiaryText }}>
        <Icon name="play_arrow" size={20} />
      </Button>
    </div>
  );
});
