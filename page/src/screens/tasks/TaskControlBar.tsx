import { useState } from "react";
import { formatClock } from "../../engine/format";
import { cn } from "../../frame/kit/cn";
import type { Stored, Task } from "../../store/types";
import { pauseFromDetail, playFromDetail, stopFromDetail } from "./task-edits";

interface Props {
  task: Stored<Task>;
  total: number;
  blockers: number;
}

const control = "flex flex-col items-center gap-0.5 px-4 py-1 text-xs disabled:cursor-not-allowed disabled:opacity-30";

/** Floats 0.5rem above the timer bar: play, pause, stop (with its menu) and the elapsed total. */
export function TaskControlBar({ task, total, blockers }: Props) {
  const [stopMenu, setStopMenu] = useState(false);
  const blocked = blockers > 0;
  const run = (action: Promise<void>) => void action.catch(() => undefined);
  const stop = (finalStatus: "done" | "partial_done") => {
    setStopMenu(false);
    run(stopFromDetail(task, finalStatus));
  };
  return (
    <div className="fixed inset-x-0 bottom-[calc(var(--timer-bar-height,0px)+0.5rem)] z-30 flex flex-col items-center gap-1" data-slot="task-control-bar">
      {blocked && (
        <p className="text-[10px] font-bold tracking-widest text-destructive uppercase">
          Blocked by {blockers} task{blockers > 1 ? "s" : ""}
        </p>
      )}
      <div className="flex w-[90%] max-w-2xl items-center justify-around divide-x divide-border border border-tertiary/30 bg-card/80 py-2 shadow-[0_0_20px_rgba(105,253,93,0.1)] backdrop-blur-md">
        <button type="button" className={control} disabled={blocked || task.status === "in_progress" || task.status === "done"} onClick={() => run(playFromDetail(task, blocked))}>
          <span aria-hidden>▶</span>Play
        </button>
        <button type="button" className={control} disabled={task.status !== "in_progress"} onClick={() => run(pauseFromDetail(task))}>
          <span aria-hidden>⏸</span>Pause
        </button>
        <div className="relative">
          <button
            type="button"
            className={control}
            aria-expanded={stopMenu}
            disabled={task.status !== "in_progress" && task.status !== "paused"}
            onClick={() => setStopMenu((open) => !open)}
          >
            <span aria-hidden>■</span>Stop
          </button>
          {stopMenu && (
            <div role="menu" className="absolute bottom-full left-1/2 mb-2 flex -translate-x-1/2 flex-col border bg-popover p-1 shadow-md">
              <button role="menuitem" type="button" className={cn("px-3 py-1.5 text-left text-xs whitespace-nowrap text-tertiary hover:bg-accent")} onClick={() => stop("done")}>
                Mark Done
              </button>
              <button role="menuitem" type="button" className="px-3 py-1.5 text-left text-xs whitespace-nowrap text-primary hover:bg-accent" onClick={() => stop("partial_done")}>
                Partial Done
              </button>
            </div>
          )}
        </div>
        <div className="flex flex-col items-center px-4">
          <span className="font-mono text-lg text-tertiary-foreground tabular-nums dark:text-tertiary">{formatClock(total)}</span>
          <span className="text-[10px] tracking-widest text-muted-foreground uppercase">Elapsed</span>
        </div>
      </div>
    </div>
  );
}
