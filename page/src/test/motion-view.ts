/**
 * A stand-in for the window, for code that runs on timers and minds the reduced-motion preference:
 * the test sets the preference (its listeners hear each change) and whether the page is hidden.
 * The timers are the test window's own, so fake timers drive them.
 */
export function motionView(reduce: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: reduce,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  const page = { hidden: false };
  const view = {
    matchMedia: () => query,
    document: page,
    setTimeout: window.setTimeout.bind(window),
    clearTimeout: window.clearTimeout.bind(window),
    setInterval: window.setInterval.bind(window),
    clearInterval: window.clearInterval.bind(window),
  };
  return {
    view: view as unknown as Window,
    page,
    listeners,
    prefer(next: boolean) {
      query.matches = next;
      listeners.forEach((listener) => listener());
    },
  };
}
