import { useRef } from "react";
import { formatClock } from "../../time/format";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../frame/kit/dropdown-menu";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import { useRootHeight } from "../../frame/useRootHeight";
import type { RunningTotal } from "../../time/running-total";
import { RunningTime } from "../../frame/RunningTime";
import type { Stored, Task } from "../../store/types";
import { pauseFromDetail, playFromDetail, stopFromDetail } from "./task-edits";

interface Props {
  task: Stored<Task>;
  time: RunningTotal;
  blockers: number;
}

const control = "flex flex-col items-center gap-0.5 px-4 py-1 text-xs disabled:cursor-not-allowed disabled:opacity-30";

/** Floats 0.5rem above the timer bar: play, pause, stop (with its menu) and the elapsed total. */
export function TaskControlBar({ task, time, blockers }: Props) {
  const blocked = blockers > 0;
  const run = (action: Promise<void>) => void action.catch(() => undefined);
  const stop = (finalStatus: "done" | "partial_done") => run(stopFromDetail(task, finalStatus));
  const bar = useRef<HTMLDivElement>(null);
  useRootHeight("--control-bar-height", bar, true, [blocked]);
  return (
    // Centred on the content area (right of the desktop sidebar), 0.5rem above the timer bar.
    <div
      ref={bar}
      className="fixed right-0 bottom-[calc(var(--timer-bar-height,0px)+0.5rem)] left-(--content-left) z-30 flex pointer-events-none flex-col items-center gap-1 transition-[left] duration-200 ease-linear *:pointer-events-auto"
      data-slot="task-control-bar"
    >
      {blocked && (
        <p className="text-[10px] font-bold tracking-widest uppercase" style={{ color: readableText("#d73357", "#ff6e84") }}>
          Blocked by {blockers} task{blockers > 1 ? "s" : ""}
        </p>
      )}
      <div className="flex w-[90%] max-w-2xl items-center justify-around divide-x divide-border border border-tertiary/30 bg-card/80 py-2 shadow-[0_0_20px_rgba(105,253,93,0.1)] backdrop-blur-md software:bg-card">
        <button type="button" className={control} disabled={blocked || task.status === "in_progress" || task.status === "done"} onClick={() => run(playFromDetail(task, blocked))}>
          <Icon name="play_arrow" size={18} />
          Play
        </button>
        <button type="button" className={control} disabled={task.status !== "in_progress"} onClick={() => run(pauseFromDetail(task))}>
          <Icon name="pause" size={18} />
          Pause
        </button>
        <DropdownMenu>
          <DropdownMenuTrigger asChild disabled={task.status !== "in_progress" && task.status !== "paused"}>
            <button type="button" className={control}>
              <Icon name="stop" size={18} />
              Stop
            </button>
          </DropdownMenuTrigger>
          <DropdownMenuContent side="top" align="center">
            <DropdownMenuItem className="text-tertiary-foreground dark:text-tertiary" onSelect={() => stop("done")}>
              Mark Done
            </DropdownMenuItem>
            <DropdownMenuItem className="text-primary" onSelect={() => stop("partial_done")}>
              Partial Done
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <div className="flex flex-col items-center px-4">
          <span className="font-mono text-lg text-tertiary-foreground tabular-nums dark:text-tertiary">
            <RunningTime total={time} show={formatClock} />
          </span>
          <span className="text-[10px] tracking-widest text-muted-foreground uppercase">Elapsed</span>
        </div>
      </div>
    </div>
  );
}
