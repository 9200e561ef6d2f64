import { Link } from "react-router";
import { dependentsOf, unfinishedDependencies } from "../../engine/dependencies";
import { formatClock, formatHourMinute, formatSessionTime, sessionDuration } from "../../time/format";
import { effectiveStatus, effectiveStatusColor, statusColor } from "../../engine/status";
import { cn } from "../../frame/kit/cn";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import { pauseTask, startTask } from "../../engine/time-tracking";
import { useLive, valueOr } from "../../store/live";
import { liveSessions, liveTaskActivity } from "../../store/queries";
import type { Id, Stored, Task } from "../../store/types";
import { MarkdownView } from "../tasks/MarkdownView";
import { activityStyle, graphPanelActions } from "../activity/activity-styles";

const label = "text-[10px] font-bold tracking-widest text-muted-foreground uppercase";
const timerButton = "flex flex-1 items-center justify-center gap-1 border px-3 py-2 text-xs font-bold tracking-widest uppercase disabled:cursor-not-allowed disabled:opacity-30";

function Field({ name, children }: { name: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className={label}>{name}</span>
      {children}
    </div>
  );
}

function TaskRow({ task }: { task: Stored<Task> }) {
  return (
    <li className="flex items-center gap-2 text-xs">
      <span className="size-2 shrink-0 rounded-full" style={{ background: statusColor(task.status) }} />
      <span className="font-mono text-muted-foreground">#{task.id}</span>
      <span className="min-w-0 truncate">{task.title}</span>
    </li>
  );
}

interface Props {
  task: Stored<Task>;
  allTasks: readonly Stored<Task>[];
  taskMap: ReadonlyMap<Id, Stored<Task>>;
  onClose(): void;
}

export function GraphTaskPanel({ task, allTasks, taskMap, onClose }: Props) {
  const sessions = valueOr(useLive(() => liveSessions(task.id), [task.id]), []);
  const activity = valueOr(useLive(() => liveTaskActivity(task.id, 50), [task.id]), []);
  const running = sessions.some((s) => s.end === undefined);
  const blocking = unfinishedDependencies(allTasks, task.id);
  const dependents = dependentsOf(allTasks, task.id);
  const effective = effectiveStatus(task, taskMap);
  const color = effectiveStatusColor(effective);
  const canStart = !running && blocking.length === 0 && task.status !== "done";
  const newestFirst = [...sessions].reverse();

  return (
    <aside
      aria-label="Node Details"
      className="absolute top-0 right-0 bottom-0 z-10 flex w-80 flex-col gap-5 overflow-y-auto border-l bg-background/90 p-5 backdrop-blur software:bg-background"
    >
      <div className="flex items-center justify-between">
        <h2 className="text-xs font-bold tracking-widest uppercase">Node Details</h2>
        <button type="button" aria-label="Close" onClick={onClose} className="grid size-7 place-items-center text-muted-foreground hover:text-foreground">
          <Icon name="close" size={18} />
        </button>
      </div>
      <Field name="Identifier">
        <span className="font-mono text-sm text-primary">TASK-{task.id}</span>
      </Field>
      <Field name="Title">
        <span className="font-bold break-anywhere uppercase">{task.title}</span>
      </Field>
      {task.description && (
        <Field name="Description">
          <MarkdownView text={task.description} />
        </Field>
      )}
      <Field name="Status">
        <span className="flex items-center gap-2 text-sm" style={{ color: readableText(color) }}>
          <span className="size-2 rounded-full" style={{ background: color, boxShadow: `0 0 6px ${color}` }} />
          {effective.label}
        </span>
      </Field>
      <Field name="Priority">
        <span className="text-sm uppercase">{task.priority}</span>
      </Field>
      <Field name="Timer Controls">
        {blocking.length > 0 && <p className="text-xs text-destructive">Blocked by {blocking.map((t) => t.title).join(", ")}</p>}
        <div className="flex gap-2">
          <button type="button" disabled={!canStart} onClick={() => void startTask(task).catch(() => undefined)} className={cn(timerButton, "border-tertiary text-tertiary")}>
            <Icon name="play_arrow" size={16} />
            {task.status === "paused" ? "Resume" : "Start"}
          </button>
          <button type="button" disabled={!running} onClick={() => void pauseTask(task).catch(() => undefined)} className={cn(timerButton, "border-primary text-primary")}>
            <Icon name="pause" size={16} />
            Pause
          </button>
        </div>
      </Field>
      {task.dependencies.length > 0 && (
        <Field name="Depends On">
          <ul className="flex flex-col gap-1">
            {task.dependencies.map((id) => {
              const dependency = taskMap.get(id);
              return dependency && <TaskRow key={id} task={dependency} />;
            })}
          </ul>
        </Field>
      )}
      {dependents.length > 0 && (
        <Field name="Depended By">
          <ul className="flex flex-col gap-1">
            {dependents.map((t) => (
              <TaskRow key={t.id} task={t} />
            ))}
          </ul>
        </Field>
      )}
      {activity.length > 0 && (
        <Field name={`Activity Log (${activity.length})`}>
          <ul className="flex max-h-48 flex-col gap-2 overflow-y-auto">
            {activity.map((entry) => {
              const style = activityStyle(entry.action, graphPanelActions);
              return (
                <li key={entry.id} className="flex gap-2 text-xs">
                  <Icon name={style.icon} size={16} style={{ color: style.color }} />
                  <div className="flex min-w-0 flex-1 flex-col">
                    <div className="flex gap-2">
                      <span className="min-w-0 flex-1 truncate">{entry.title}</span>
                      <span className="font-mono text-muted-foreground">{formatHourMinute(entry.createdAt)}</span>
                    </div>
                    {entry.detail && <MarkdownView text={entry.detail} compact className="text-muted-foreground" />}
                  </div>
                </li>
              );
            })}
          </ul>
        </Field>
      )}
      <Link to={`/tasks/${task.id}`} className="border border-secondary px-4 py-2 text-center text-xs font-bold tracking-widest text-secondary uppercase hover:bg-secondary/10">
        Edit Task Details
      </Link>
      {sessions.length > 0 && (
        <Field name={`Session History (${sessions.length})`}>
          <ul className="flex max-h-48 flex-col gap-1 overflow-y-auto">
            {newestFirst.map((session) => {
              const open = session.end === undefined;
              return (
                <li key={session.id} className="flex items-center gap-2 text-xs">
                  <span
                    className={cn("size-2 rounded-full", open && "pulse-active")}
                    style={open ? { background: "#69fd5d", boxShadow: "0 0 6px #69fd5d" } : { background: "#484847" }}
                  />
                  <span className="flex-1">{formatSessionTime(session.start)}</span>
                  {open ? <span style={{ color: readableText("#69fd5d") }}>LIVE</span> : <span className="font-mono">{formatClock(sessionDuration(session))}</span>}
                </li>
              );
            })}
          </ul>
        </Field>
      )}
    </aside>
  );
}
