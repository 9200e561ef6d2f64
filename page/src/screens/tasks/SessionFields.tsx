import { useId, useState, type ComponentProps, type ReactNode } from "react";
import { dayText, parseDay } from "../../engine/session-rules";
import { Button } from "../../frame/kit/button";
import { Calendar } from "../../frame/kit/calendar";
import { Icon } from "../../frame/kit/Icon";
import { Popover, PopoverContent, PopoverTrigger } from "../../frame/kit/popover";

interface TextFieldProps extends Omit<ComponentProps<"input">, "onChange" | "value"> {
  label: string;
  value: string;
  onText(text: string): void;
  /** The problem to show under the field. */
  error?: string;
  hint?: string;
  /** Beside the input, such as the calendar's button. */
  after?: ReactNode;
}

/** A labelled text input of a session dialog, with its problem under it, tied to it for screen readers. */
export function SessionTextField({ label, value, onText, error, hint, after, ...props }: TextFieldProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">
        {label}
      </label>
      <div className="flex items-center gap-2">
        <input
          id={id}
          value={value}
          onChange={(e) => onText(e.target.value)}
          placeholder={hint}
          autoComplete="off"
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-error` : undefined}
          className="h-8 min-w-0 flex-1 border-b bg-input px-2 font-mono text-sm aria-invalid:border-destructive"
          {...props}
        />
        {after}
      </div>
      {error && (
        <p id={`${id}-error`} data-slot="field-error" className="text-xs text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}

/** The Date field: typed as YYYY-MM-DD, or picked on the kit's calendar beside it. */
export function SessionDateField({ value, onText, error }: { value: string; onText(text: string): void; error?: string }) {
  const [open, setOpen] = useState(false);
  const typed = parseDay(value);
  const selected = typed && new Date(typed.year, typed.month - 1, typed.day);
  return (
    <SessionTextField
      label="Date"
      hint="YYYY-MM-DD"
      value={value}
      onText={onText}
      error={error}
      after={
        <Popover open={open} onOpenChange={setOpen}>
          <PopoverTrigger asChild>
            <Button type="button" variant="ghost" size="icon" aria-label="Choose date">
              <Icon name="calendar_today" size={18} />
            </Button>
          </PopoverTrigger>
          <PopoverContent align="end" className="w-auto">
            <Calendar
              mode="single"
              selected={selected}
              defaultMonth={selected}
              disabled={{ after: new Date() }}
              onSelect={(day?: Date) => {
                if (day) onText(dayText(day));
                setOpen(false);
              }}
            />
          </PopoverContent>
        </Popover>
      }
    />
  );
}
