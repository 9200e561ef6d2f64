import { createContext, memo, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { useTimerControls } from "../../engine/useTimerControls";
import type { Stored, Task } from "../../store/types";
import { TaskCard } from "./TaskCard";

/** The dashboard's tick, read only by the cards that are drawn. */
const TickContext = createContext(0);

/**
 * Holds the one-second tick of a list of cards. Only the drawn cards read it, so a tick redraws
 * them and not the whole list around them.
 */
export function TickProvider({ enabled, children }: { enabled: boolean; children: ReactNode }) {
  const { tick } = useTimerControls(enabled);
  return <TickContext.Provider value={tick}>{children}</TickContext.Provider>;
}

/** Cards further than this from the viewport are not drawn, so long lists stay fast. */
const drawMargin = "800px 0px";
const estimatedHeight = 170;

function TickingCard({ task }: { task: Stored<Task> }) {
  return <TaskCard task={task} tick={useContext(TickContext)} />;
}

/**
 * A task card drawn only while it is near the viewport; elsewhere an empty box of its last height
 * keeps the layout. Each drawn card holds its own live queries, so this bounds their number too.
 */
export const LazyTaskCard = memo(function LazyTaskCard({ task }: { task: Stored<Task> }) {
  const box = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const height = useRef(estimatedHeight);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new IntersectionObserver(
      ([entry]) => {
        if (entry && !entry.isIntersecting) height.current = element.getBoundingClientRect().height || height.current;
        setNear(entry?.isIntersecting ?? false);
      },
      { rootMargin: drawMargin },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <div
      ref={box}
      data-slot="lazy-task-card"
      // Boxes off screen also skip layout and paint.
      style={near ? undefined : { height: height.current, contentVisibility: "auto", containIntrinsicSize: `auto ${height.current}px` }}
    >
      {near && <TickingCard task={task} />}
    </div>
  );
});
