import { useLayoutEffect, useRef, useState } from "react";

/** How far beyond the viewport content is still drawn: a screen's worth and more, above and below. */
export const drawMarginPx = 800;

/**
 * Whether the element `box` holds is within `drawMarginPx` of the viewport, followed as the page
 * scrolls, and the height it last had while drawn (`estimate` before that), for the empty box that
 * keeps the layout while it is not. The first answer is taken before the first paint, so the first
 * screen shows its content in the same frame as the list rather than one frame later.
 */
export function useNearViewport<T extends HTMLElement>(estimate: number) {
  const box = useRef<T>(null);
  const [near, setNear] = useState(false);
  const height = useRef(estimate);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const { top, bottom } = element.getBoundingClientRect();
    if (top < window.innerHeight + drawMarginPx && bottom > -drawMarginPx) setNear(true);
    const observer = new IntersectionObserver(
      ([entry]) => {
        if (entry && !entry.isIntersecting) height.current = element.getBoundingClientRect().height || height.current;
        setNear(entry?.isIntersecting ?? false);
      },
      { rootMargin: `${drawMarginPx}px 0px` },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { box, near, height: height.current };
}
