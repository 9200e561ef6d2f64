import { useMemo, useState } from "react";
import { Link } from "react-router";
import { buttonVariants } from "../../frame/kit/button";
import { cn } from "../../frame/kit/cn";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import { useLive, useSharedLive, valueOr } from "../../store/live";
import { liveProjects, liveTasks } from "../../store/queries";
import { liveStats } from "../../store/stats";
import { EmptyState } from "./EmptyState";
import { groupByProject, groupByStatus, headlineStats } from "./dashboard";
import { StatTile } from "./StatTile";
import { blocksOf, LazyCardBlock } from "./LazyCardBlock";

const title = <h1 className="text-4xl font-bold tracking-tighter uppercase md:text-5xl">Command_Center</h1>;

export function DashboardPage() {
  const tasks = useSharedLive(liveTasks);
  const projects = valueOr(useSharedLive(liveProjects), []);
  const stats = useLive(() => liveStats(), []);
  const [grouping, setGrouping] = useState<"status" | "project">("status");
  const taskList = tasks.status === "ready" ? tasks.value : [];
  const groups = useMemo(
    () =>
      (grouping === "status" ? groupByStatus(taskList) : groupByProject(taskList, projects)).map((group) => ({
        ...group,
        blocks: blocksOf(group.tasks),
      })),
    [grouping, taskList, projects],
  );

  if (tasks.status === "pending") return null;
  if (taskList.length === 0) {
    return (
      <div className="flex flex-col gap-8 p-8">
        {title}
        <EmptyState
          icon="terminal"
          title="No Tasks Yet"
          description="Initialize your first task sequence"
          action={
            <Link to="/tasks/new" className={cn(buttonVariants())}>
              <Icon name="add" size={18} />
              New Task
            </Link>
          }
        />
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-8 p-8">
      <div className="flex flex-col gap-6 md:flex-row md:items-end md:justify-between">
        <div className="flex flex-col gap-2">
          {title}
          <p className="flex items-center gap-2 text-[10px] tracking-widest text-muted-foreground uppercase">
            <span className="relative flex size-2">
              <span className="absolute inline-flex size-full pulse-ping rounded-full bg-tertiary opacity-75" />
              <span className="relative inline-flex size-2 rounded-full bg-tertiary" />
            </span>
            System nominal
          </p>
        </div>
        <div className="flex flex-wrap gap-3">
          {headlineStats(stats.status === "ready" ? stats.value : undefined).map((s) => (
            <StatTile key={s.label} {...s} />
          ))}
        </div>
      </div>
      <div className="flex" role="group" aria-label="Group tasks">
        {(["status", "project"] as const).map((g) => (
          <button
            key={g}
            type="button"
            aria-pressed={grouping === g}
            onClick={() => setGrouping(g)}
            className={cn(
              "px-4 py-2 text-xs font-bold tracking-widest uppercase",
              grouping === g ? "bg-primary text-primary-foreground" : "bg-card text-muted-foreground hover:text-foreground",
            )}
          >
            {g === "status" ? "By Status" : "By Project"}
          </button>
        ))}
      </div>
      <div className="flex flex-col gap-6">
        {groups.map((group) => (
          <section key={group.key} data-group={group.label} aria-label={group.label} className="flex flex-col gap-3">
            <header className="flex items-center gap-3">
              <span className="h-6 w-1.5" style={{ background: group.color }} />
              <h2 className="text-sm font-bold tracking-widest uppercase" style={{ color: readableText(group.color) }}>
                {group.label}
              </h2>
              <span className="bg-muted px-2 py-0.5 font-mono text-xs text-muted-foreground">{group.tasks.length}</span>
            </header>
            <div className="h-px" style={{ background: `${group.color}33` }} />
            <div className="flex flex-col gap-4">
              {group.blocks.map((block) => (
                <LazyCardBlock key={block[0]!.id} tasks={block} />
              ))}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
