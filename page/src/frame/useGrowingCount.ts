import { useEffect, useState } from "react";

/**
 * How many items of a long list to draw: `first` with the screen, then `perFrame` more each frame
 * until all are drawn. The finished list is the same; the screen just appears before its tail.
 */
export function useGrowingCount(total: number, first = 50, perFrame = 150): number {
  const [count, setCount] = useState(first);
  useEffect(() => {
    if (count >= total) return;
    const frame = requestAnimationFrame(() => setCount((c) => c + perFrame));
    return () => cancelAnimationFrame(frame);
  }, [count, total, perFrame]);
  return Math.min(count, total);
}
