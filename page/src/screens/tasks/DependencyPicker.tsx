import { memo, useCallback, useDeferredValue, useMemo, useState } from "react";
import { Icon } from "../../frame/kit/Icon";
import { cn } from "../../frame/kit/cn";
import { useRowsAsScrolled } from "../../frame/useRowsAsScrolled";
import { primaryText } from "../../frame/kit/readable-color";
import { useSharedLive, valueOr } from "../../store/live";
import { liveTasks } from "../../store/queries";
import type { Id, Stored, Task } from "../../store/types";
import { StatusBadge } from "./StatusBadge";

interface Props {
  selected: readonly Id[];
  onChange(ids: Id[]): void;
  excludeId?: Id;
}

/**
 * Chooses dependencies among all tasks; stores nothing itself, every toggle hands over the whole new
 * list. Memoised, and its list filters a deferred copy of the filter text, so typing elsewhere on the
 * screen (or in the filter) never waits for thousands of rows.
 */
export const DependencyPicker = memo(function DependencyPicker({ selected, onChange, excludeId }: Props) {
  const tasks = valueOr(useSharedLive(liveTasks), []);
  const [filter, setFilter] = useState("");
  const deferredFilter = useDeferredValue(filter);
  const byId = useMemo(() => new Map(tasks.map((t) => [t.id, t])), [tasks]);
  const listed = useMemo(() => {
    const needle = deferredFilter.toLowerCase();
    return tasks.filter((t) => t.id !== excludeId && t.title.toLowerCase().includes(needle));
  }, [tasks, excludeId, deferredFilter]);
  const toggle = useCallback((id: Id) => onChange(selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id]), [onChange, selected]);

  return (
    <div data-slot="dependency-picker" className="flex flex-col gap-3">
      <p className="flex items-center gap-2 text-[10px] font-bold tracking-widest uppercase" style={{ color: primaryText }}>
        <Icon name="link" size={14} />
        Node_Dependencies
      </p>
      {selected.length > 0 && (
        <div className="flex flex-wrap gap-2">
          {selected.map((id) => {
            const task = byId.get(id);
            return task ? (
              <button
                key={id}
                type="button"
                aria-label={`Remove dependency ${task.title}`}
                onClick={() => toggle(id)}
                className="flex min-w-0 items-center gap-1 border border-primary/40 bg-primary/10 px-2 py-0.5 text-left text-xs break-anywhere"
                style={{ color: primaryText }}
              >
                {task.title}
                <Icon name="close" size={12} />
              </button>
            ) : null;
          })}
        </div>
      )}
      <input
        type="text"
        aria-label="Filter tasks"
        placeholder="FILTER_TASKS..."
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        className="border-b bg-input px-2 py-1.5 text-xs uppercase placeholder:text-muted-foreground focus:border-secondary"
      />
      <PickerList listed={listed} selected={selected} toggle={toggle} />
    </div>
  );
});

/** The candidates, drawn as the box is scrolled or walked by keyboard. */
const PickerList = memo(function PickerList({ listed, selected, toggle }: { listed: Stored<Task>[]; selected: readonly Id[]; toggle(id: Id): void }) {
  const rows = useRowsAsScrolled(listed.length);
  return (
    <ul className="max-h-48 overflow-y-auto border" aria-label="Tasks to depend on" {...rows.handlers}>
      {listed.length === 0 ? (
        <li className="p-3 text-xs text-muted-foreground">No tasks available</li>
      ) : (
        listed.slice(0, rows.drawn).map((task) => <PickerRow key={task.id} task={task} isSelected={selected.includes(task.id)} toggle={toggle} />)
      )}
    </ul>
  );
});

// Memoised, so drawing more rows draws only the new ones; rows out of the list's view skip layout
// and paint.
const PickerRow = memo(function PickerRow({ task, isSelected, toggle }: { task: Stored<Task>; isSelected: boolean; toggle(id: Id): void }) {
  return (
    <li className="[contain-intrinsic-size:auto_2.25rem] [content-visibility:auto]">
      <button
        type="button"
        aria-pressed={isSelected}
        onClick={() => toggle(task.id)}
        className={cn("flex w-full items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent", isSelected && "bg-primary/10")}
      >
        <StatusBadge status={task.status} />
        <span className="min-w-0 flex-1 truncate">{task.title}</span>
        <Icon name={isSelected ? "check" : "add"} size={16} className={isSelected ? "text-primary" : "text-muted-foreground"} />
      </button>
    </li>
  );
});
