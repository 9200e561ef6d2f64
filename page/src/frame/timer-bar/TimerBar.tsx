import { useMemo, useRef, useState } from "react";
import { pauseTask, startTask } from "../../engine/time-tracking";
import { useSharedLive, valueOr } from "../../store/live";
import { liveOpenSessions, liveTasks } from "../../store/queries";
import { saveSetting } from "../../engine/setting-write";
import { useSetting } from "../../store/settings";
import { Button } from "../kit/button";
import { Icon } from "../kit/Icon";
import { ActiveTimerCard } from "./ActiveTimerCard";
import { entryKey, nextIndex, previousIndex, shownIndex, summaryText, timerEntries, type TimerEntry } from "./entries";
import { PausedTimerCard } from "./PausedTimerCard";
import { useRootHeight } from "../useRootHeight";

// Only the paused tasks, through the status index: the bar holds no copy of every task.
const livePausedTasks = () => liveTasks({ status: "paused" });

export function TimerBar() {
  const openSessions = valueOr(useSharedLive(liveOpenSessions), []);
  const tasks = valueOr(useSharedLive(livePausedTasks), []);
  const mode = useSetting("timerBarDisplayMode");
  const entries = useMemo(() => timerEntries(openSessions, tasks), [openSessions, tasks]);
  const [position, setPosition] = useState(0);
  const bar = useRef<HTMLDivElement>(null);
  // Drawn once the stored mode is known, so a reload never flashes the other mode.
  const shownBar = entries.length > 0 && mode !== undefined;
  useRootHeight("--timer-bar-height", bar, shownBar, [mode, entries.length]);
  if (!shownBar) return null;

  const card = (entry: TimerEntry) =>
    entry.kind === "active" ? (
      <ActiveTimerCard key={entryKey(entry)} session={entry.session} pauseTask={pauseTask} />
    ) : (
      <PausedTimerCard key={entryKey(entry)} task={entry.task} startTask={startTask} />
    );
  const count = entries.length;
  const shown = shownIndex(position, count);
  const carousel = mode === "carousel";
  const switchMode = () => void saveSetting("timerBarDisplayMode", carousel ? "expanded" : "carousel").catch(() => undefined);

  return (
    <div
      ref={bar}
      role="region"
      aria-label="Timers"
      data-mode={carousel ? "carousel" : "expanded"}
      className="fixed inset-x-0 bottom-0 z-40 border-t border-tertiary/30 bg-background/95 shadow-[0_-4px_20px_rgba(105,253,93,0.08)] backdrop-blur-xl software:bg-background"
    >
      {carousel ? (
        <div className="flex items-center justify-center gap-1">
          {count > 1 && (
            <Button variant="ghost" size="icon-sm" aria-label="Previous item" onClick={() => setPosition(previousIndex(shown, count))}>
              <Icon name="chevron_left" size={20} />
            </Button>
          )}
          <div className="w-full max-w-xl min-w-0">{card(entries[shown]!)}</div>
          {count > 1 && (
            <>
              <Button variant="ghost" size="icon-sm" aria-label="Next item" onClick={() => setPosition(nextIndex(shown, count))}>
                <Icon name="chevron_right" size={20} />
              </Button>
              <span data-slot="timer-position" className="text-[10px] text-muted-foreground tabular-nums">
                ({shown + 1}/{count})
              </span>
            </>
          )}
          <Button variant="ghost" size="icon-sm" className="ml-3" aria-label="Switch to expanded mode" onClick={switchMode}>
            <Icon name="unfold_more" size={20} />
          </Button>
        </div>
      ) : (
        <div className="mx-auto flex w-full max-w-3xl flex-col">
          <div className="flex items-center justify-between px-4 pt-1">
            <span data-slot="timer-summary" className="text-[10px] tracking-widest text-muted-foreground uppercase">
              {summaryText(entries)}
            </span>
            <Button variant="ghost" size="icon-sm" aria-label="Switch to carousel mode" onClick={switchMode}>
              <Icon name="unfold_less" size={20} />
            </Button>
          </div>
          {/* At most half the window: the list scrolls, the header and its mode button stay in view. */}
          <div data-slot="timer-list" className="max-h-[50vh] overflow-y-auto">
            {entries.map(card)}
          </div>
        </div>
      )}
    </div>
  );
}
