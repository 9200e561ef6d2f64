import { useLayoutEffect, useRef } from "react";
import { useLocation, useNavigationType } from "react-router";

/**
 * How long a restored position waits at most for its screen to grow tall enough (live queries load
 * late, and much later on a busy machine); the user's own scrolling ends the wait at once.
 */
const restoreWindowMs = 10_000;
const userScrolls = ["wheel", "touchstart", "keydown", "pointerdown"] as const;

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
    const stop = () => {
      cancelAnimationFrame(frame);
      userScrolls.forEach((name) => window.removeEventListener(name, stop));
    };
    lastY.current = saved ?? 0;
    if (saved === undefined) window.scrollTo(0, 0);
    else {
      const until = performance.now() + restoreWindowMs;
      const restore = () => {
        window.scrollTo(0, saved);
        if (Math.abs(window.scrollY - saved) > 1 && performance.now() < until) frame = requestAnimationFrame(restore);
        else stop();
      };
      userScrolls.forEach((name) => window.addEventListener(name, stop, { passive: true }));
      restore();
    }
    return () => {
      stop();
      positions.current.set(key, lastY.current);
    };
  }, [location.key, navigationType]);
}
