import { useState } from "react";
import { formatEstimate, msToMinutes } from "../../time/format";
import type { Stored, Task } from "../../store/types";
import { quietly } from "./task-actions";
import { saveEstimate } from "./task-edits";

/** What the field shows for a stored estimate: whole minutes, empty for none or 0. */
const minutesText = (task: Stored<Task>) => (task.estimatedTime ? String(msToMinutes(task.estimatedTime)) : "");

/**
 * The estimate in minutes. Typing changes only the field; Enter or leaving it stores the entry.
 * While not being edited it follows the stored estimate, also when something else changes it.
 */
export function EstimateField({ task }: { task: Stored<Task> }) {
  const stored = minutesText(task);
  // `base` is the stored text the edit started from: once the store moves on, the field follows it.
  const [edit, setEdit] = useState<{ text: string; base: string; active: boolean } | null>(null);
  const shown = edit && (edit.active || edit.base === stored) ? edit.text : stored;

  const commit = () => {
    if (!edit?.active) return;
    if (edit.text === stored) return setEdit(null);
    setEdit({ ...edit, active: false });
    quietly(saveEstimate(task, edit.text).then((saved) => void (saved || setEdit(null))));
  };

  return (
    <div className="flex items-center gap-2">
      <input
        aria-label="Estimation"
        type="number"
        min={0}
        placeholder="0"
        value={shown}
        onChange={(e) => setEdit({ text: e.target.value, base: edit?.active ? edit.base : stored, active: true })}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          if (e.key === "Escape") setEdit(null);
        }}
        className="w-20 border-b bg-input px-2 py-1 text-sm"
      />
      <span className="text-xs text-muted-foreground">mins</span>
      {(task.estimatedTime ?? 0) > 0 && <span className="ml-auto text-xs text-secondary">{formatEstimate(task.estimatedTime!)}</span>}
    </div>
  );
}
