/** Half of the blink's period: shown, then hidden, for this long each. */
export const blinkHalfMs = 500;

/**
 * Blinks the console's cursor by setting and clearing `data-cursor-off` on `host` twice a second
 * (the stylesheet hides the cursor while it is set). The widget's own blink is a CSS animation that
 * WebKit runs at every frame, repainting far more than the cursor. `restart` shows the cursor and
 * starts the period again, as typing does; with reduced motion the cursor stays shown.
 */
export function blinkCursor(host: HTMLElement, view: Window = window) {
  const reduced = view.matchMedia("(prefers-reduced-motion: reduce)");
  let timer: number | undefined;
  const restart = () => {
    view.clearInterval(timer);
    host.removeAttribute("data-cursor-off");
    timer = reduced.matches ? undefined : view.setInterval(() => host.toggleAttribute("data-cursor-off"), blinkHalfMs);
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
