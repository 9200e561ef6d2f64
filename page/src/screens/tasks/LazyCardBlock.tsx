import { memo, useEffect, type ReactNode } from "react";
import { firstCardsMark, markPainted } from "../../frame/firstFrame";
import { useNearViewport } from "../../frame/useNearViewport";
import type { Stored, Task } from "../../store/types";
import { TaskCard } from "./TaskCard";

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
  const { box, near, height } = useNearViewport<HTMLDivElement>(Math.ceil(tasks.length / 3) * estimatedRowHeight);
  useEffect(() => {
    if (near && tasks.length > 0) markPainted(firstCardsMark);
  }, [near, tasks.length]);
  return (
    <div ref={box} data-slot="card-block" className={near ? grid : undefined} style={near ? undefined : { height }}>
      {near && tasks.map(render)}
    </div>
  );
});

/** Splits a list into blocks of `cardsPerBlock`. */
export function blocksOf<T>(items: readonly T[], size = cardsPerBlock): T[][] {
  const blocks: T[][] = [];
  for (let i = 0; i < items.length; i += size) blocks.push(items.slice(i, i + size));
  return blocks;
}
