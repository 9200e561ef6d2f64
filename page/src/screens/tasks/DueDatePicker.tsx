import { useState } from "react";
import { Calendar } from "../../frame/kit/calendar";
import { Icon } from "../../frame/kit/Icon";
import { Popover, PopoverContent, PopoverTrigger } from "../../frame/kit/popover";
import { formatDueDate } from "../../time/format";
import type { Stored, Task } from "../../store/types";
import { dueDateOnDay, dueDateWithTime, saveDueDate } from "./task-edits";

const timeField = "w-14 border-b bg-input px-1 py-1 text-center font-mono text-sm";

export function DueDatePicker({ task }: { task: Stored<Task> }) {
  const due = task.dueDate;
  const save = (date: Date | null) => void saveDueDate(task, date).catch(() => undefined);
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button type="button" className="flex items-center gap-2 text-sm hover:text-secondary">
          <Icon name="calendar_today" size={18} />
          {due ? formatDueDate(due) : "Set due date"}
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-auto">
        <Calendar mode="single" selected={due} defaultMonth={due} onSelect={(day?: Date) => save(day ? dueDateOnDay(day, due) : null)} />
        <div className="flex items-center gap-2 border-t px-2 pt-2">
          <Icon name="schedule" size={16} className="text-muted-foreground" />
          <TimeField label="Hour" max={23} stored={due ? due.getHours() : 0} onEntry={(entry) => save(dueDateWithTime(due, "hour", entry))} />
          :
          <TimeField label="Minute" max={59} step={5} stored={due ? due.getMinutes() : 0} onEntry={(entry) => save(dueDateWithTime(due, "minute", entry))} />
          <span className="text-[10px] text-muted-foreground">HH:MM</span>
        </div>
      </PopoverContent>
    </Popover>
  );
}

interface TimeFieldProps {
  label: string;
  max: number;
  step?: number;
  stored: number;
  onEntry(entry: string): void;
}

/**
 * An hour or minute field: every entry is stored at once, and while the field has the focus it
 * shows what was typed, so digits typed before the store answers are never lost.
 */
function TimeField({ label, max, step, stored, onEntry }: TimeFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      aria-label={label}
      type="number"
      min={0}
      max={max}
      step={step}
      value={typed ?? stored}
      onChange={(e) => {
        setTyped(e.target.value);
        onEntry(e.target.value);
      }}
      onBlur={() => setTyped(null)}
      className={timeField}
    />
  );
}
