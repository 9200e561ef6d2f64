import { memo, useEffect, useRef, useState, type ReactNode } from "react";
import { firstCardsMark, markPainted } from "../../frame/firstFrame";
import type { Stored, Task } from "../../store/types";
import { TaskCard } from "./TaskCard";

/** Cards further than this from the viewport are not drawn, so long lists stay fast. */
const drawMargin = "800px 0px";
/** Cards are drawn and watched in blocks: a watcher per card costs too much with thousands of them. */
export const cardsPerBlock = 24;
const estimatedRowHeight = 186;

export const cardGrid = "grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3";

/**
 * A block of task cards drawn only while it is near the viewport; elsewhere an empty box of its
 * last height keeps the layout. Each drawn card holds its own live queries, so this bounds their
 * number too.
 */
export const LazyCardBlock = memo(function LazyCardBlock({
  tasks,
  grid = cardGrid,
  render = (task) => <TaskCard key={task.id} task={task} />,
}: {
  tasks: readonly Stored<Task>[];
  grid?: string;
  /** One task's element; its card unless given. */
  render?: (task: Stored<Task>) => ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const height = useRef(Math.ceil(tasks.length / 3) * estimatedRowHeight);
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
  useEffect(() => {
    if (near && tasks.length > 0) markPainted(firstCardsMark);
  }, [near, tasks.length]);
  return (
    <div ref={box} data-slot="card-block" className={near ? grid : undefined} style={near ? undefined : { height: height.current }}>
      {near && tasks.map(render)}
    </div>
  );
});

/** Splits a list into blocks of `cardsPerBlock`. */
export function blocksOf<T>(items: readonly T[]): T[][] {
  const blocks: T[][] = [];
  for (let i = 0; i < items.length; i += cardsPerBlock) blocks.push(items.slice(i, i + cardsPerBlock));
  return blocks;
}
