// A chart's width, and its turn to draw: the charts of a screen whose widths become known together
// draw one per frame, in the order they were measured, so that no single task draws them all.
import { useParentSize } from "@visx/responsive";
import { useEffect, useState } from "react";

const waiting: (() => void)[] = [];
let frame = 0;

function grantNext() {
  frame = 0;
  waiting.shift()?.();
  if (waiting.length > 0) frame = requestAnimationFrame(grantNext);
}

/** Whether a chart whose size is known (`ready`) may draw: from its turn on, for as long as it is shown. */
export function useDrawTurn(ready: boolean): boolean {
  const [turn, setTurn] = useState(false);
  useEffect(() => {
    if (!ready || turn) return;
    const grant = () => setTurn(true);
    waiting.push(grant);
    if (!frame) frame = requestAnimationFrame(grantNext);
    return () => {
      const at = waiting.indexOf(grant);
      if (at >= 0) waiting.splice(at, 1);
    };
  }, [ready, turn]);
  return turn;
}

/** The width of the chart's box, measured as it resizes; 0 until the chart's turn to draw has come. */
export function useChartWidth() {
  const { parentRef, width } = useParentSize({ debounceTime: 50 });
  const turn = useDrawTurn(width > 0);
  return { parentRef, width: turn ? width : 0 };
}
