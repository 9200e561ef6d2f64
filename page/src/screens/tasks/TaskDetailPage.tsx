import { shownProjectColor } from "../../store/project-color";
import { useMemo, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { unfinishedDependencies } from "../../engine/dependencies";
import { formatDuration } from "../../time/format";
import { canTransition } from "../../engine/status";
import { runningTotal } from "../../time/running-total";
import { RunningTime } from "../../frame/RunningTime";
import { Tooltip } from "../../frame/kit/tooltip";
import { useLive, useSharedLive, valueOr } from "../../store/live";
import { liveProject, liveProjects, liveSessions, liveTask, liveTaskActivity, liveTasks } from "../../store/queries";
import { taskPriorities, taskStatuses, type Stored, type Task, type TaskPriority, type TaskStatus } from "../../store/types";
import { chosenProject, ChoiceSelect, noProject, projectChoices, upperCaseChoices } from "./ChoiceSelect";
import { DependencySection } from "./DependencySection";
import { DueDatePicker } from "./DueDatePicker";
import { EstimateField } from "./EstimateField";
import { MarkdownEditor } from "./MarkdownEditor";
import { MarkdownView } from "./MarkdownView";
import { PriorityBadge } from "./PriorityBadge";
import { RepeatField } from "./RepeatField";
import { SessionTimeline } from "./SessionTimeline";
import { StatusBadge } from "./StatusBadge";
import { TagEditor } from "./TagEditor";
import { TaskActivityList } from "./TaskActivityList";
import { TaskControlBar } from "./TaskControlBar";
import { TaskLinksPanel } from "./TaskLinksPanel";
import { changeStatusFromDetail, saveDescription, savePriority, saveProject, saveRepeat, saveTitle } from "./task-edits";

const cardLabel = "text-[10px] font-bold tracking-widest text-muted-foreground uppercase";

function Loading() {
  return (
    <div data-slot="task-loading" className="flex pulse-soft flex-col gap-4 p-8">
      <div className="h-4 w-32 bg-muted" />
      <div className="h-10 w-2/3 bg-muted" />
      <div className="grid grid-cols-4 gap-4">
        {[0, 1, 2, 3].map((i) => (
          <div key={i} className="h-20 bg-muted" />
        ))}
      </div>
    </div>
  );
}

function NotFound() {
  return (
    <div className="flex flex-col items-center gap-4 p-16 text-center">
      <h1 className="text-3xl font-bold uppercase">Task Not Found</h1>
      <p className="text-sm text-muted-foreground">The task you are looking for does not exist.</p>
      <Link to="/dashboard" className="text-secondary hover:underline">
        Return to Dashboard
      </Link>
    </div>
  );
}

function FieldCard({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-2 bg-card p-4">
      <span className={cardLabel}>{label}</span>
      {children}
    </div>
  );
}

export function TaskDetailPage() {
  const id = Number(useParams().id);
  const found = useLive(() => liveTask(id), [id]);
  if (found.status === "pending") return <Loading />;
  if (!found.value) return <NotFound />;
  // Keyed by the task: moving to another task starts every edit, pending text and menu afresh.
  return <TaskView key={found.value.id} task={found.value} />;
}

function TaskView({ task }: { task: Stored<Task> }) {
  const project = valueOr(useLive(() => liveProject(task.projectId), [task.projectId]), undefined);
  const projects = valueOr(useSharedLive(liveProjects), []);
  const sessions = valueOr(useLive(() => liveSessions(task.id), [task.id]), []);
  const all = useSharedLive(liveTasks);
  const allTasks = valueOr(all, []);
  const activity = valueOr(useLive(() => liveTaskActivity(task.id), [task.id]), []);
  // One read of the task's sessions serves the timeline and the totals.
  const time = useMemo(() => runningTotal(sessions), [sessions]);
  const blockers = unfinishedDependencies(allTasks, task.id).length;

  const [editingTitle, setEditingTitle] = useState(false);
  const [pendingTitle, setPendingTitle] = useState("");
  const [editingDescription, setEditingDescription] = useState(false);
  const [pendingDescription, setPendingDescription] = useState("");
  const titleCancelled = useRef(false);
  const run = (action: Promise<void>) => void action.catch(() => undefined);
  const startTitle = () => {
    titleCancelled.current = false;
    setPendingTitle(task.title);
    setEditingTitle(true);
  };
  const finishTitle = () => {
    setEditingTitle(false);
    if (!titleCancelled.current) run(saveTitle(task, pendingTitle));
  };

  return (
    <div className="mx-auto grid w-full max-w-7xl grid-cols-1 gap-8 p-8 pb-40 lg:grid-cols-12">
      <div className="flex flex-col gap-8 lg:col-span-8">
        <div className="flex items-center gap-3">
          <StatusBadge status={task.status} task={task} allTasks={allTasks} />
          <PriorityBadge priority={task.priority} />
          <span className="ml-auto text-[10px] tracking-widest text-muted-foreground uppercase">TASK-{task.id}</span>
        </div>
        {editingTitle ? (
          <input
            aria-label="Title"
            autoFocus
            value={pendingTitle}
            onChange={(e) => setPendingTitle(e.target.value)}
            onBlur={finishTitle}
            onKeyDown={(e) => {
              if (e.key === "Enter") e.currentTarget.blur();
              if (e.key === "Escape") {
                // Leaving without saving: the blur that follows must not save either.
                titleCancelled.current = true;
                setEditingTitle(false);
              }
            }}
            className="border-b bg-transparent text-4xl font-bold tracking-tight focus:border-primary"
          />
        ) : (
          <Tooltip content="Click to edit title">
            <h1
              tabIndex={0}
              onClick={startTitle}
              onKeyDown={(e) => e.key === "Enter" && startTitle()}
              className="cursor-text text-4xl font-bold tracking-tight break-anywhere"
            >
              {task.title}
            </h1>
          </Tooltip>
        )}
        <div className="flex items-center gap-4">
          <span className={cardLabel}>Update_Status</span>
          <ChoiceSelect
            name="Update_Status"
            className="w-48"
            upperCase
            value={task.status}
            choices={taskStatuses.map((status) => ({
              value: status,
              label: status.replaceAll("_", " "),
              disabled: status !== task.status && !canTransition(task.status, status),
            }))}
            onChange={(next) => run(changeStatusFromDetail(task, next as TaskStatus))}
          />
        </div>
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          <FieldCard label="Project">
            <ChoiceSelect
              name="Project"
              value={task.projectId !== undefined && project ? String(task.projectId) : noProject}
              choices={projectChoices(projects, "Unassigned")}
              onChange={(v) => run(saveProject(task, chosenProject(v)))}
              prefix={project && <span className="size-2 shrink-0" style={{ background: shownProjectColor(project.color) }} />}
            />
          </FieldCard>
          <FieldCard label="Priority">
            <ChoiceSelect
              name="Priority"
              value={task.priority}
              choices={upperCaseChoices(taskPriorities)}
              onChange={(v) => run(savePriority(task, v as TaskPriority))}
              shown={task.priority.charAt(0).toUpperCase() + task.priority.slice(1)}
            />
          </FieldCard>
          <FieldCard label="Due Date">
            <DueDatePicker task={task} />
          </FieldCard>
          <FieldCard label="Estimation">
            <EstimateField task={task} />
          </FieldCard>
          <FieldCard label="Repeat">
            <RepeatField rule={task.repeat} anchor={task.dueDate ?? new Date()} onChange={(rule) => run(saveRepeat(task, rule))} />
          </FieldCard>
        </div>
        <section aria-label="Technical Specifications" className="flex flex-col gap-4">
          <div className="flex items-center gap-4">
            <h2 className="text-sm font-bold tracking-widest uppercase">Technical Specifications</h2>
            <hr className="flex-1" />
            {editingDescription ? (
              <>
                <button
                  type="button"
                  className="text-xs font-bold text-primary uppercase"
                  onClick={() => {
                    setEditingDescription(false);
                    run(saveDescription(task, pendingDescription));
                  }}
                >
                  Save
                </button>
                <button type="button" className="text-xs text-muted-foreground uppercase" onClick={() => setEditingDescription(false)}>
                  Cancel
                </button>
              </>
            ) : (
              <button
                type="button"
                className="text-xs font-bold text-secondary uppercase"
                onClick={() => {
                  setPendingDescription(task.description ?? "");
                  setEditingDescription(true);
                }}
              >
                Edit
              </button>
            )}
          </div>
          <div className="bg-card p-4">
            {editingDescription ? (
              <MarkdownEditor value={pendingDescription} onChange={setPendingDescription} placeholder="Describe the task requirements..." rows={8} />
            ) : task.description ? (
              <MarkdownView text={task.description} />
            ) : (
              <p className="text-sm text-muted-foreground italic">No description provided.</p>
            )}
          </div>
        </section>
        <DependencySection task={task} allTasks={allTasks} allLoaded={all.status === "ready"} />
        <TaskLinksPanel task={task} />
        <TaskActivityList entries={activity} />
      </div>
      <aside className="flex flex-col gap-6 lg:col-span-4">
        <SessionTimeline task={task} sessions={sessions} />
        <TagEditor task={task} />
        <section aria-label="Total Time" className="flex flex-col gap-2 bg-card p-4">
          <h2 className={cardLabel}>Total Time</h2>
          <p className="font-mono text-3xl">
            <RunningTime total={time} show={formatDuration} />
          </p>
        </section>
      </aside>
      <TaskControlBar task={task} time={time} blockers={blockers} />
    </div>
  );
}
