import { shownProjectColor } from "../../store/project-color";
import { useId, useRef, useState, type ComponentProps } from "react";
import { Link, useNavigate } from "react-router";
import { formatDuration } from "../../time/format";
import { canTransition, formatStatusLabel, statusColor } from "../../engine/status";
import { useLiveTaskTime } from "../../hooks/useLiveTaskTime";
import { RunningTime } from "../../frame/RunningTime";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../frame/kit/alert-dialog";
import { cn } from "../../frame/kit/cn";
import { Icon } from "../../frame/kit/Icon";
import { Popover, PopoverContent, PopoverTrigger } from "../../frame/kit/popover";
import { useSharedLive, valueOr } from "../../store/live";
import { liveProjects } from "../../store/queries";
import { taskStatuses, type Stored, type Task } from "../../store/types";
import { RepeatMark } from "./RepeatMark";
import { StatusBadge } from "./StatusBadge";
import { chooseStatus, deleteTask, pauseTimerFromCard, startTimerFromCard } from "./task-actions";

const menuRow = "flex w-full items-center gap-2 px-2 py-1.5 text-left text-xs hover:bg-accent disabled:pointer-events-none disabled:opacity-40";

/** The card's menu button: the same before and after the menu is first mounted around it. */
function MenuButton({ title, ...props }: { title: string } & ComponentProps<"button">) {
  return (
    <button
      type="button"
      aria-label={`Actions for ${title}`}
      className="-m-0.5 p-0.5 text-muted-foreground transition-colors group-hover:text-foreground focus-visible:text-foreground"
      {...props}
    >
      <Icon name="more_vert" size={20} />
    </button>
  );
}

export function TaskCard({ task, className }: { task: Stored<Task>; className?: string }) {
  const navigate = useNavigate();
  // The card needs only its own task's sessions, not every open session.
  const time = useLiveTaskTime(task.id);
  const running = time.openStarts.length > 0;
  // One shared read of the projects for every card, rather than a query per card.
  const project = valueOr(useSharedLive(liveProjects), []).find((p) => p.id === task.projectId);
  const [menuUsed, setMenuUsed] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // The delete dialog opens once the menu has finished closing: while the menu's closing animation
  // ran beside the open dialog, an Escape could reach the closing menu and leave the dialog open.
  const confirmAfterMenu = useRef(false);
  // Named by its title (a link to the task, the card's one tab stop); the status, project and time describe it.
  const ids = { title: useId(), status: useId(), details: useId() };
  const act = (action: () => Promise<void>) => {
    setMenuOpen(false);
    void action().catch(() => undefined);
  };

  return (
    <article
      data-slot="task-card"
      data-task-id={task.id}
      aria-labelledby={ids.title}
      aria-describedby={`${ids.status} ${ids.details}`}
      // A press anywhere on the card opens the task; the title's own link does so by itself.
      onClick={(e) => {
        if (!(e.target as Element).closest("a")) void navigate(`/tasks/${task.id}`);
      }}
      className={cn(
        "group flex cursor-pointer flex-col gap-4 border-l-4 bg-card p-6 transition-all hover:translate-x-1 hover:bg-accent has-[[data-slot=card-title]:focus-visible]:ring-[3px] has-[[data-slot=card-title]:focus-visible]:ring-ring/50",
        className,
      )}
      style={{ borderLeftColor: statusColor(task.status) }}
    >
      <div className="flex items-center justify-between">
        <span id={ids.status}>
          <StatusBadge status={task.status} />
        </span>
        <div onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
          {menuUsed ? (
            <>
              <Popover open={menuOpen} onOpenChange={setMenuOpen}>
                <PopoverTrigger asChild>
                  <MenuButton title={task.title} />
                </PopoverTrigger>
                <PopoverContent
                  align="end"
                  className="w-48 p-1"
                  onCloseAutoFocus={() => {
                    if (!confirmAfterMenu.current) return;
                    confirmAfterMenu.current = false;
                    setConfirming(true);
                  }}
                >
                  <p className="px-2 py-1 text-[10px] tracking-widest text-muted-foreground uppercase">Set Status</p>
                  {taskStatuses.map((status) => (
                    <button
                      key={status}
                      type="button"
                      className={menuRow}
                      disabled={status === task.status || !canTransition(task.status, status)}
                      onClick={() => act(() => chooseStatus(task, status))}
                    >
                      <span className="size-2 rounded-full" style={{ background: statusColor(status) }} />
                      <span className="flex-1">{formatStatusLabel(status)}</span>
                      {status === task.status && <Icon name="check" size={14} />}
                    </button>
                  ))}
                  <div className="my-1 border-t" />
                  {!running && task.status !== "done" && (
                    <button type="button" className={menuRow} onClick={() => act(() => startTimerFromCard(task))}>
                      <Icon name="play_arrow" size={16} className="text-tertiary" />
                      Start Timer
                    </button>
                  )}
                  {running && (
                    <button type="button" className={menuRow} onClick={() => act(() => pauseTimerFromCard(task))}>
                      <Icon name="pause" size={16} className="text-primary" />
                      Pause Timer
                    </button>
                  )}
                  <div className="my-1 border-t" />
                  <button
                    type="button"
                    className={cn(menuRow, "text-destructive")}
                    onClick={() => {
                      confirmAfterMenu.current = true;
                      setMenuOpen(false);
                    }}
                  >
                    <Icon name="delete" size={16} />
                    Delete Task
                  </button>
                </PopoverContent>
              </Popover>
              <AlertDialog open={confirming} onOpenChange={setConfirming}>
                <AlertDialogContent>
                  <AlertDialogHeader>
                    <AlertDialogTitle>Delete Task?</AlertDialogTitle>
                    <AlertDialogDescription className="break-anywhere">
                      This will permanently delete "{task.title}" and all its sessions. This action cannot be undone.
                    </AlertDialogDescription>
                  </AlertDialogHeader>
                  <AlertDialogFooter>
                    <AlertDialogCancel>Cancel</AlertDialogCancel>
                    <AlertDialogAction className="bg-destructive text-white hover:bg-destructive/90" onClick={() => void deleteTask(task).catch(() => undefined)}>
                      Delete
                    </AlertDialogAction>
                  </AlertDialogFooter>
                </AlertDialogContent>
              </AlertDialog>
            </>
          ) : (
            // Until first opened, the menu and its dialog are not mounted: thousands of cards would hold their roots for nothing.
            <MenuButton
              title={task.title}
              aria-haspopup="dialog"
              aria-expanded={false}
              data-state="closed"
              onClick={() => {
                setMenuUsed(true);
                setMenuOpen(true);
              }}
            />
          )}
        </div>
      </div>
      <h3 id={ids.title} className="text-lg font-bold tracking-tight break-anywhere">
        <Link to={`/tasks/${task.id}`} data-slot="card-title" className="outline-none">
          {task.title}
        </Link>
        {task.repeat && (
          <>
            {" "}
            <RepeatMark rule={task.repeat} />
          </>
        )}
      </h3>
      <div id={ids.details} className="flex items-center justify-between gap-2">
        {project ? (
          <span className="flex min-w-0 items-center gap-2 text-[10px] tracking-widest text-muted-foreground uppercase">
            <span className="size-2 shrink-0" style={{ background: shownProjectColor(project.color) }} />
            <span className="truncate">{project.name}</span>
          </span>
        ) : (
          <span />
        )}
        {/* From one full second on, so 1000 ms reads 0m 1s. */}
        <RunningTime total={time} show={(ms) => ms >= 1000 && <span className="font-mono text-[10px] font-bold">{formatDuration(ms)}</span>} />
      </div>
    </article>
  );
}
