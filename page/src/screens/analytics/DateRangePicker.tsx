import type { DateRange } from "react-day-picker";
import { Button } from "../../frame/kit/button";
import { Calendar } from "../../frame/kit/calendar";
import { Icon } from "../../frame/kit/Icon";
import { Popover, PopoverClose, PopoverContent, PopoverTrigger } from "../../frame/kit/popover";
import { monthDay } from "../../time/format";

export type PickedRange = DateRange | undefined;

/** "Jan 5", or "Jan 5 — Jan 12" with an end day; "Select date range" without a start. */
export const rangeText = (range: PickedRange) =>
  range?.from ? `${monthDay(range.from)}${range.to ? ` — ${monthDay(range.to)}` : ""}` : "Select date range";

/** A two-month range calendar in a pop-over; every pick is reported at once. */
export function DateRangePicker({ value, onChange, label }: { value: PickedRange; onChange: (range: PickedRange) => void; label: string }) {
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" aria-label={`${label}: ${rangeText(value)}`} className="gap-1.5 text-xs">
          <Icon name="date_range" size={16} />
          {rangeText(value)}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-auto p-0">
        <Calendar
          mode="range"
          numberOfMonths={2}
          defaultMonth={value?.from}
          selected={value}
          onSelect={onChange}
          classNames={{ months: "relative flex flex-col gap-4 sm:flex-row" }}
        />
        <div className="flex justify-end gap-2 border-t border-border p-2">
          <PopoverClose asChild>
            <Button variant="ghost" size="sm" onClick={() => onChange(undefined)}>
              Clear
            </Button>
          </PopoverClose>
          <PopoverClose asChild>
            <Button size="sm">Apply</Button>
          </PopoverClose>
        </div>
      </PopoverContent>
    </Popover>
  );
}
