// "TIME AWAY": how long without input counts as away, and what a sleep of the machine does to
// running timers. Says so when the desktop offers no way to read the idle time.
import { useEffect, useState } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../frame/kit/select";
import { idleSource, onPresenceEvent } from "../../native/presence";
import { onSleepChoices, type OnSleep } from "../../store/settings";
import { NumberField } from "./NumberField";
import { Section } from "./Section";
import { thresholdFrom } from "./settings-form";

function useIdleSource() {
  const [source, setSource] = useState(idleSource);
  useEffect(() => onPresenceEvent((event) => event.event === "availability" && setSource(event.source)), []);
  return source;
}

export function TimeAwaySection(props: { threshold: number; onSleep: OnSleep; setThreshold(value: number): void; setOnSleep(value: OnSleep): void }) {
  const unavailable = useIdleSource() === "none";
  return (
    <Section title="TIME AWAY" accent="var(--primary)">
      <NumberField label="Idle_Threshold" unit="minutes" min={0} max={1440} value={props.threshold} onChange={(text) => props.setThreshold(thresholdFrom(text))}
        hint={`Minutes without input after which Zandrel asks what to do with the time away while timers run; 0 turns this off.${unavailable ? " Idle detection is not available on this desktop." : ""}`} />
      <div className="flex flex-col gap-1">
        <span id="on-sleep-label" className="text-xs font-bold uppercase">On_Sleep</span>
        <Select value={props.onSleep} onValueChange={(value) => props.setOnSleep(value as OnSleep)}>
          <SelectTrigger aria-labelledby="on-sleep-label" className="w-48">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {onSleepChoices.map((choice) => <SelectItem key={choice} value={choice}>{choice}</SelectItem>)}
          </SelectContent>
        </Select>
        <p className="text-[10px] text-muted-foreground">What running timers do while the computer sleeps: ask when it wakes, stop when it goes to sleep, or keep running.</p>
      </div>
    </Section>
  );
}
