import { useId, useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../frame/kit/dialog";
import { dayCodes, dayNames, nthNames, repeatInWords, repeatParts, ruleOfParts, type RepeatFrequency, type RepeatParts } from "../../engine/repeat";

const units: Readonly<Record<RepeatFrequency, string>> = { DAILY: "days", WEEKLY: "weeks", MONTHLY: "months", YEARLY: "years" };
const input = "border-b bg-input px-2 py-1 text-sm";
const nths = [1, 2, 3, 4, -1];

/** A whole number field that may be emptied while typing; the rule keeps the last valid number. */
function WholeNumber({ label, id, value, min, max, onValue }: { label?: string; id?: string; value: number; min: number; max?: number; onValue(n: number): void }) {
  const [text, setText] = useState(String(value));
  return (
    <input
      id={id}
      aria-label={label}
      type="number"
      min={min}
      max={max}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const n = Math.floor(Number(e.target.value));
        if (e.target.value !== "" && n >= min && (max === undefined || n <= max)) onValue(n);
      }}
      className={`${input} w-16`}
    />
  );
}

interface Props {
  rule: string | null | undefined;
  anchor: Date;
  /** The new rule, or undefined when cancelled. */
  onDone(rule: string | undefined): void;
}

/** "Custom…": every N days, weeks, months or years; weekly days, monthly day or nth weekday; the end. */
export function RepeatDialog({ rule, anchor, onDone }: Props) {
  const [parts, setParts] = useState<RepeatParts>(() => repeatParts(rule, anchor));
  const set = <K extends keyof RepeatParts>(key: K, value: RepeatParts[K]) => setParts((p) => ({ ...p, [key]: value }));
  const ids = useId();
  const made = ruleOfParts(parts, anchor);
  const toggleDay = (code: (typeof dayCodes)[number]) =>
    set("days", parts.days.includes(code) ? parts.days.filter((d) => d !== code) : [...parts.days, code]);
  return (
    <Dialog open onOpenChange={(open) => !open && onDone(undefined)}>
      <DialogContent className="sm:max-w-md">
        <DialogTitle>Custom repeat</DialogTitle>
        <DialogDescription className="text-xs text-muted-foreground">Repeats {repeatInWords(made)}</DialogDescription>
        <div className="flex items-center gap-2 text-sm">
          <label htmlFor={`${ids}-interval`}>Every</label>
          <WholeNumber id={`${ids}-interval`} value={parts.interval} min={1} onValue={(n) => set("interval", n)} />
          <select aria-label="Unit" value={parts.freq} onChange={(e) => set("freq", e.target.value as RepeatFrequency)} className={input}>
            {(Object.keys(units) as RepeatFrequency[]).map((freq) => (
              <option key={freq} value={freq}>
                {units[freq]}
              </option>
            ))}
          </select>
        </div>
        {parts.freq === "WEEKLY" && (
          <fieldset className="flex flex-wrap gap-2 text-sm">
            <legend className="mb-1 text-xs text-muted-foreground">On</legend>
            {dayCodes.map((code) => (
              <label key={code} className="flex items-center gap-1">
                <input type="checkbox" checked={parts.days.includes(code)} onChange={() => toggleDay(code)} />
                {dayNames[code]}
              </label>
            ))}
          </fieldset>
        )}
        {parts.freq === "MONTHLY" && (
          <fieldset className="flex flex-col gap-2 text-sm">
            <legend className="mb-1 text-xs text-muted-foreground">On</legend>
            <label className="flex items-center gap-2">
              <input type="radio" name={`${ids}-monthly`} checked={parts.monthlyBy === "day"} onChange={() => set("monthlyBy", "day")} />
              day
              <WholeNumber label="Day of the month" value={parts.monthDay} min={1} max={31} onValue={(n) => set("monthDay", n)} />
            </label>
            <label className="flex items-center gap-2">
              <input type="radio" name={`${ids}-monthly`} checked={parts.monthlyBy === "weekday"} onChange={() => set("monthlyBy", "weekday")} />
              the
              <select aria-label="Which week" value={parts.nth} onChange={(e) => set("nth", Number(e.target.value))} className={input}>
                {nths.map((n) => (
                  <option key={n} value={n}>
                    {nthNames[n]}
                  </option>
                ))}
              </select>
              <select aria-label="Weekday" value={parts.weekday} onChange={(e) => set("weekday", e.target.value as RepeatParts["weekday"])} className={input}>
                {dayCodes.map((code) => (
                  <option key={code} value={code}>
                    {dayNames[code]}
                  </option>
                ))}
              </select>
            </label>
          </fieldset>
        )}
        <fieldset className="flex flex-col gap-2 text-sm">
          <legend className="mb-1 text-xs text-muted-foreground">Ends</legend>
          <label className="flex items-center gap-2">
            <input type="radio" name={`${ids}-end`} checked={parts.end === "never"} onChange={() => set("end", "never")} />
            never
          </label>
          <label className="flex items-center gap-2">
            <input type="radio" name={`${ids}-end`} checked={parts.end === "until"} onChange={() => set("end", "until")} />
            on
            <input aria-label="Last day" type="date" value={parts.until} onChange={(e) => set("until", e.target.value)} className={input} />
          </label>
          <label className="flex items-center gap-2">
            <input type="radio" name={`${ids}-end`} checked={parts.end === "count"} onChange={() => set("end", "count")} />
            after
            <WholeNumber label="Occurrences" value={parts.count} min={1} onValue={(n) => set("count", n)} />
            times
          </label>
        </fieldset>
        <div className="flex justify-end gap-2">
          <button type="button" className="px-3 py-1 text-sm" onClick={() => onDone(undefined)}>
            Cancel
          </button>
          <button type="button" className="bg-primary px-3 py-1 text-sm font-bold text-primary-foreground" onClick={() => onDone(made)}>
            Save repeat
          </button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
