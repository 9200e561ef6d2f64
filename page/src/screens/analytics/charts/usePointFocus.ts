// One tab stop per chart; the arrow keys, Home and End move between its points.
import { useRef, useState, type KeyboardEvent } from "react";

const moves: Record<string, (at: number, last: number) => number> = {
  ArrowRight: (at, last) => Math.min(at + 1, last),
  ArrowDown: (at, last) => Math.min(at + 1, last),
  ArrowLeft: (at) => Math.max(at - 1, 0),
  ArrowUp: (at) => Math.max(at - 1, 0),
  Home: () => 0,
  End: (_, last) => last,
};

/** The point whose tooltip shows (the focused one, else the hovered one), and the props each point takes. */
export function usePointFocus(count: number) {
  const [hovered, setHovered] = useState<number>();
  const [focused, setFocused] = useState<number>();
  const [stop, setStop] = useState(0);
  const points = useRef<(SVGElement | null)[]>([]);
  const tabStop = Math.min(stop, Math.max(0, count - 1));
  return {
    shown: focused ?? hovered,
    focused,
    point: (i: number) => ({
      ref: (element: SVGElement | null) => {
        points.current[i] = element;
      },
      tabIndex: i === tabStop ? 0 : -1,
      onFocus: () => {
        setFocused(i);
        setStop(i);
      },
      onBlur: () => setFocused(undefined),
      onKeyDown: (event: KeyboardEvent) => {
        const move = moves[event.key];
        if (!move) return;
        event.preventDefault();
        points.current[move(i, count - 1)]?.focus();
      },
      onMouseEnter: () => setHovered(i),
      onMouseLeave: () => setHovered(undefined),
    }),
  };
}

/** The text a point is read as: its name, then each line of its tooltip. */
export const pointLabel = (title: string, lines: readonly { label: string; value: string }[]) => [title, ...lines.map((l) => `${l.label} ${l.value}`)].join(", ");

/** The drawn focus ring of a focused point (an SVG shape has no outline of its own in every engine). */
export const focusRing = (focused: boolean) => (focused ? { stroke: "var(--ring)", strokeWidth: 2 } : {});
