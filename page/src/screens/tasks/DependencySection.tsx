import { Link } from "react-router";
import { dependentsOf, unfinishedDependencies } from "../../engine/dependencies";
import type { Stored, Task } from "../../store/types";
import { DependencyPicker } from "./DependencyPicker";
import { saveDependencies } from "./task-edits";

export function DependencySection({ task, allTasks, allLoaded }: { task: Stored<Task>; allTasks: readonly Stored<Task>[]; allLoaded: boolean }) {
  const blocking = dependentsOf(allTasks, task.id);
  const blockedBy = unfinishedDependencies(allTasks, task.id);
  return (
    <section aria-label="Graph Dependencies" className="flex flex-col gap-4">
      <h2 className="text-sm font-bold tracking-widest uppercase">Graph Dependencies</h2>
      <hr />
      {(blocking.length > 0 || blockedBy.length > 0) && (
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          {blocking.map((t) => (
            <Link key={`blocking-${t.id}`} to={`/tasks/${t.id}`} data-relation="blocking" className="flex items-center justify-between border-l-2 border-destructive bg-card p-3 hover:bg-accent">
              <span className="flex min-w-0 flex-col">
                <span className="text-[10px] tracking-widest text-destructive uppercase">Blocking</span>
                <span className="text-sm break-anywhere">{t.title}</span>
              </span>
              <span aria-hidden>→</span>
            </Link>
          ))}
          {blockedBy.map((t) => (
            <Link key={`blocked-${t.id}`} to={`/tasks/${t.id}`} data-relation="blocked-by" className="flex items-center justify-between border-l-2 border-secondary bg-card p-3 hover:bg-accent">
              <span className="flex min-w-0 flex-col">
                <span className="text-[10px] tracking-widest text-secondary uppercase">Blocked By</span>
                <span className="text-sm break-anywhere">{t.title}</span>
              </span>
              <span aria-hidden>🔒</span>
            </Link>
          ))}
        </div>
      )}
      <DependencyPicker
        selected={task.dependencies}
        excludeId={task.id}
        // The cycle test needs every task; until they are loaded a change is not taken.
        onChange={(next) => allLoaded && void saveDependencies(task, allTasks, next).catch(() => undefined)}
      />
    </section>
  );
}
