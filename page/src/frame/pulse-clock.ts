// The page's pulses (a running timer's icon, the status dots, the "System nominal" ping, loading
// placeholders) change a few times a second. A CSS animation, even a stepped one, has WebKit update
// the page at every frame while it runs: without a GPU, a quarter of a core for a running timer.
// One clock sets the step of each pulse on the root element instead, the stylesheet gives each step
// its look, and between steps nothing is drawn.

interface Pulse {
  /** The root element's attribute that holds the step. */
  attribute: string;
  /** How long each step lasts. */
  stepMs: number;
  /** How many steps make one period. */
  steps: number;
}

/**
 * `data-pulse-step`: 2 s in three steps (`pulse-active` dims to 0.4 on the middle one, `pulse-soft`
 * to 0.5). `data-ping-step`: 1 s in four steps (`pulse-ping` grows and fades out).
 */
export const pulses: readonly Pulse[] = [
  { attribute: "data-pulse-step", stepMs: 2000 / 3, steps: 3 },
  { attribute: "data-ping-step", stepMs: 250, steps: 4 },
];

/** The step of `pulse` at `now` (milliseconds), counted from the epoch so every pulse keeps time. */
export const stepAt = (pulse: Pulse, now: number) => Math.floor(now / pulse.stepMs) % pulse.steps;

/**
 * Runs the pulses on `root` until the returned stop. While the page is hidden nothing changes; with
 * reduced motion the steps are removed, and every pulse holds its first look.
 */
export function startPulseClock(root: HTMLElement = document.documentElement, view: Window = window): () => void {
  const reduced = view.matchMedia("(prefers-reduced-motion: reduce)");
  const timers = new Map<Pulse, number>();
  const clear = () => {
    for (const timer of timers.values()) view.clearTimeout(timer);
    timers.clear();
    for (const { attribute } of pulses) root.removeAttribute(attribute);
  };
  /** Shows the step of now and waits for the next one to begin. */
  const tick = (pulse: Pulse) => {
    const now = Date.now();
    const step = String(stepAt(pulse, now));
    if (!view.document.hidden && root.getAttribute(pulse.attribute) !== step) root.setAttribute(pulse.attribute, step);
    timers.set(pulse, view.setTimeout(() => tick(pulse), Math.ceil(pulse.stepMs - (now % pulse.stepMs))));
  };
  const start = () => {
    clear();
    if (!reduced.matches) for (const pulse of pulses) tick(pulse);
  };
  reduced.addEventListener("change", start);
  start();
  return () => {
    reduced.removeEventListener("change", start);
    clear();
  };
}
