export const firstFrameMark = "zandrel:first-frame";

/** Records when the first frame with the page's content has been painted (read by the start-up benchmark). */
export function markFirstFrame() {
  // The callback runs before the next paint; the timeout inside it runs once that paint is done.
  requestAnimationFrame(() => setTimeout(() => performance.mark(firstFrameMark), 0));
}
