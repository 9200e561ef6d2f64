export const firstFrameMark = "zandrel:first-frame";
/** The first task cards of the page have been painted (the dashboard's, when the page starts there). */
export const firstCardsMark = "zandrel:first-cards";

/** Records, once per page, when the frame now being drawn has been painted (read by the benchmarks). */
export function markPainted(name: string) {
  if (performance.getEntriesByName(name).length > 0) return;
  // The callback runs before the next paint; the timeout inside it runs once that paint is done.
  requestAnimationFrame(() => setTimeout(() => performance.getEntriesByName(name).length === 0 && performance.mark(name), 0));
}

/** Records when the first frame with the page's content has been painted. */
export const markFirstFrame = () => markPainted(firstFrameMark);
