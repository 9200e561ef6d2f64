import { useLayoutEffect, useRef } from "react";
import { useLocation, useNavigationType } from "react-router";

/** How long a restored position waits for its screen to grow tall enough (live queries load late). */
const restoreWindowMs = 2000;

/**
 * A new screen starts at the top; going back or forward returns to where that entry was left.
 * Positions are kept per history entry for the life of the page.
 */
export function useScrollRestoration(): void {
  const location = useLocation();
  const navigationType = useNavigationType();
  const positions = useRef(new Map<string, number>());
  // The position as last scrolled: by the time a route change commits, the new (shorter) screen
  // may already have clamped `scrollY`.
  const lastY = useRef(0);

  useLayoutEffect(() => {
    history.scrollRestoration = "manual";
    const track = () => (lastY.current = window.scrollY);
    window.addEventListener("scroll", track, { passive: true });
    return () => window.removeEventListener("scroll", track);
  }, []);

  useLayoutEffect(() => {
    const key = location.key;
    const saved = navigationType === "POP" ? positions.current.get(key) : undefined;
    let frame = 0;
    lastY.current = saved ?? 0;
    if (saved === undefined) window.scrollTo(0, 0);
    else {
      const until = performance.now() + restoreWindowMs;
      const restore = () => {
        window.scrollTo(0, saved);
        if (Math.abs(window.scrollY - saved) > 1 && performance.now() < until) frame = requestAnimationFrame(restore);
      };
      restore();
    }
    return () => {
      cancelAnimationFrame(frame);
      positions.current.set(key, lastY.current);
    };
  }, [location.key, navigationType]);
}
