import { useState } from "react";
import { Icon } from "../../frame/kit/Icon";
import { useRowsAsScrolled } from "../../frame/useRowsAsScrolled";
import { useSharedLive, valueOr } from "../../store/live";
import { liveTasks } from "../../store/queries";
import type { Id, Stored, Task } from "../../store/types";
import { linkCandidates, linkTaskToProject, unlinkTaskFromProject } from "./project-actions";

const noTasks: Stored<Task>[] = [];
const run = (action: Promise<void>) => void action.catch(() => undefined);

/** Links existing tasks to the project, and lists the linked ones with a way to unlink each. */
export function ProjectTaskLinker({ projectId, projectTasks }: { projectId: Id; projectTasks: readonly Stored<Task>[] }) {
  const [open, setOpen] = useState(false);
  // Long lists are drawn as they are scrolled, so a project of thousands of tasks shows at once.
  const linked = useRowsAsScrolled(projectTasks.length);
  return (
    <div className="flex flex-col gap-3">
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex w-fit items-center gap-2 text-xs font-bold tracking-widest text-secondary uppercase hover:underline">
        <Icon name={open ? "expand_less" : "link"} size={16} />
        {open ? "Close Linker" : "Link Existing Tasks"}
      </button>
      {open && <LinkPanel projectId={projectId} />}
      {projectTasks.length > 0 && (
        <div className="flex flex-col gap-2">
          <h3 className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">Linked ({projectTasks.length})</h3>
          <ul aria-label="Linked tasks" className="flex max-h-32 flex-col overflow-y-auto" {...linked.handlers}>
            {projectTasks.slice(0, linked.drawn).map((task) => (
              <li key={task.id} className="flex items-center gap-2 px-2 py-1 text-sm">
                <span className="min-w-0 flex-1 truncate">{task.title}</span>
                <button
                  type="button"
                  aria-label={`Unlink ${task.title}`}
                  onClick={() => run(unlinkTaskFromProject(task.id))}
                  className="grid size-7 place-items-center text-muted-foreground hover:text-destructive"
                >
                  <Icon name="link_off" size={16} />
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}

/** The search and the tasks to link: every task is read only once the linker is opened. */
function LinkPanel({ projectId }: { projectId: Id }) {
  const [search, setSearch] = useState("");
  const allTasks = useSharedLive(liveTasks);
  const candidates = linkCandidates(valueOr(allTasks, noTasks), projectId, search);
  const shown = useRowsAsScrolled(candidates.length);
  return (
    <div className="flex flex-col gap-3 bg-card p-4">
      <input
        aria-label="Search tasks to link"
        placeholder="Search tasks to link..."
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        className="w-full border-b bg-input px-3 py-2 text-sm placeholder:text-muted-foreground focus:border-secondary"
      />
      <ul aria-label="Tasks to link" className="flex max-h-48 flex-col overflow-y-auto" {...shown.handlers}>
        {allTasks.status === "pending" ? null : candidates.length === 0 ? (
          <li className="py-2 text-xs text-muted-foreground">{search ? "No matching tasks" : "All tasks are already linked"}</li>
        ) : (
          candidates.slice(0, shown.drawn).map((task) => (
            <li key={task.id}>
              <button
                type="button"
                onClick={() => run(linkTaskToProject(projectId, task.id))}
                className="flex w-full items-center gap-2 px-2 py-1.5 text-left text-sm hover:bg-accent"
              >
                <span className="min-w-0 flex-1 truncate">{task.title}</span>
                <Icon name="add" size={16} className="text-secondary" />
              </button>
            </li>
          ))
        )}
      </ul>
    </div>
  );
}
