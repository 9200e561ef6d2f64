// A chart's width, and its turn to draw: the charts of a screen whose widths become known together
// draw one after the other, each in a task of its own, so that no single task draws them all and
// the browser may paint between two.
import { useParentSize } from "@visx/responsive";
import { useEffect, useState } from "react";

const waiting: (() => void)[] = [];
let channel: MessageChannel | undefined;
let scheduled = false;

// A message, unlike a timeout, is not held back by nesting; each grant's render is queued before
// the next grant.
function schedule() {
  if (scheduled) return;
  scheduled = true;
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = grantNext;
  }
  channel.port2.postMessage(null);
}

function grantNext() {
  scheduled = false;
  waiting.shift()?.();
  if (waiting.length > 0) schedule();
}

/** Whether a chart whose size is known (`ready`) may draw: from its turn on, for as long as it is shown. */
export function useDrawTurn(ready: boolean): boolean {
  const [turn, setTurn] = useState(false);
  useEffect(() => {
    if (!ready || turn) return;
    const grant = () => setTurn(true);
    waiting.push(grant);
    schedule();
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
