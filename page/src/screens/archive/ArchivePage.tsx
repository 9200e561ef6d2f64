import { useState } from "react";
import { useNavigate } from "react-router";
import { Icon } from "../../frame/kit/Icon";
import { Tooltip } from "../../frame/kit/tooltip";
import { toast } from "../../frame/toast";
import { useLive, useSharedLive, valueOr } from "../../store/live";
import { liveProjects, liveTasks } from "../../store/queries";
import type { Stored, Task } from "../../store/types";
import { ChoiceSelect } from "../tasks/ChoiceSelect";
import { EmptyState } from "../tasks/EmptyState";
import { blocksOf, LazyCardBlock } from "../tasks/LazyCardBlock";
import { TaskCard } from "../tasks/TaskCard";
import { allProjects, archivedTasks, completedCount, reopenTask, unassigned } from "./archive";

const liveDoneTasks = () => liveTasks({ status: "done" });

export function ArchivePage() {
  const done = useLive(liveDoneTasks, []);
  const projects = valueOr(useSharedLive(liveProjects), []);
  const [filter, setFilter] = useState(allProjects);
  const [search, setSearch] = useState("");
  if (done.status !== "ready") return null;
  const shown = archivedTasks(done.value, filter, search);
  const choices = [
    { value: allProjects, label: "All Projects" },
    ...projects.map((p) => ({ value: String(p.id), label: p.name })),
    { value: unassigned, label: "Unassigned" },
  ];
  return (
    <div className="flex w-full flex-col gap-8 p-8">
      <header>
        <h1 className="text-4xl font-black tracking-tighter uppercase">Archived_Success</h1>
        <p className="mt-1 text-xs tracking-widest text-muted-foreground uppercase">{completedCount(done.value.length)}</p>
      </header>
      <div className="flex items-center gap-3">
        <span className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">
          Filter by project
        </span>
        <ChoiceSelect name="Filter by project" value={filter} choices={choices} onChange={setFilter} className="w-48" />
        <input
          type="search"
          aria-label="Search archive"
          placeholder="Search title or description..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className="w-72 border-b bg-input px-3 py-2 text-sm placeholder:text-muted-foreground focus:border-primary"
        />
      </div>
      {shown.length === 0 ? (
        <EmptyState icon="archive" title="No Archived Tasks" description="Complete tasks to see them here" />
      ) : (
        <div className="flex flex-col gap-3">
          {blocksOf(shown).map((block) => (
            <LazyCardBlock key={block[0]!.id} tasks={block} grid="flex flex-col gap-3" render={archiveRow} />
          ))}
        </div>
      )}
    </div>
  );
}

// One function for every block, so the memoised blocks are not redrawn with each render.
const archiveRow = (task: Stored<Task>) => <ArchiveRow key={task.id} task={task} />;

function ArchiveRow({ task }: { task: Stored<Task> }) {
  const navigate = useNavigate();
  const reopen = () =>
    reopenTask(task.id)
      .then(() => toast.success(`Task reopened: ${task.title}`, { label: "Open task", onClick: () => void navigate(`/tasks/${task.id}`) }))
      .catch(() => undefined);
  return (
    <div data-slot="archive-row" className="group flex items-stretch">
      <TaskCard task={task} className="min-w-0 flex-1" />
      <Tooltip content="Reopen task">
        <button
          type="button"
          aria-label={`Reopen ${task.title}`}
          onClick={() => void reopen()}
          className="flex items-center gap-1 border-l border-border px-4 text-xs font-bold tracking-widest uppercase opacity-0 transition-opacity duration-200 group-hover:opacity-100 hover:bg-accent focus-visible:opacity-100 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
        >
          <Icon name="replay" size={16} />
          Reopen
        </button>
      </Tooltip>
    </div>
  );
}
