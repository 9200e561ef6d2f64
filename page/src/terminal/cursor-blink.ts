/** Half of the blink's period: shown, then hidden, for this long each. */
export const blinkHalfMs = 500;
/** As GTK's text fields do, the blink stops, the cursor shown, after this long without typing. */
export const blinkTimeoutMs = 10_000;

/**
 * Blinks the console's cursor by setting and clearing `data-cursor-off` on `host` twice a second
 * (the stylesheet hides the cursor while it is set). The widget's own blink is a CSS animation that
 * never stops, and without a GPU every blink repaints a costly part of the window. `restart` shows
 * the cursor and starts the blink again, as typing does; with reduced motion the cursor stays shown.
 */
export function blinkCursor(host: HTMLElement, view: Window = window) {
  const reduced = view.matchMedia("(prefers-reduced-motion: reduce)");
  let timer: number | undefined;
  const restart = () => {
    view.clearInterval(timer);
    host.removeAttribute("data-cursor-off");
    if (reduced.matches) return;
    const until = Date.now() + blinkTimeoutMs;
    timer = view.setInterval(() => {
      if (Date.now() < until) return void host.toggleAttribute("data-cursor-off");
      view.clearInterval(timer);
      host.removeAttribute("data-cursor-off");
    }, blinkHalfMs);
  };
  reduced.addEventListener("change", restart);
  restart();
  return {
    restart,
    dispose() {
      reduced.removeEventListener("change", restart);
      view.clearInterval(timer);
      host.removeAttribute("data-cursor-off");
    },
  };
}
