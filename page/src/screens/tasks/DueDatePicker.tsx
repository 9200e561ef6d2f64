import { Calendar } from "../../frame/kit/calendar";
import { Icon } from "../../frame/kit/Icon";
import { Popover, PopoverContent, PopoverTrigger } from "../../frame/kit/popover";
import { formatDueDate } from "../../engine/format";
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
          <input
            aria-label="Hour"
            type="number"
            min={0}
            max={23}
            value={due ? due.getHours() : 0}
            onChange={(e) => save(dueDateWithTime(due, "hour", e.target.value))}
            className={timeField}
          />
          :
          <input
            aria-label="Minute"
            type="number"
            min={0}
            max={59}
            step={5}
            value={due ? due.getMinutes() : 0}
            onChange={(e) => save(dueDateWithTime(due, "minute", e.target.value))}
            className={timeField}
          />
          <span className="text-[10px] text-muted-foreground">HH:MM</span>
        </div>
      </PopoverContent>
    </Popover>
  );
}
