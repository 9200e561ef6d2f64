import { useState, type FocusEvent, type UIEvent } from "react";

/** Rows drawn at first (such boxes show four to six), and how many more each time a box's end comes near. */
const rowsAtFirst = 30;
const rowsPerStep = 60;
/** How close to the last drawn row the focus may come before more are drawn. */
const rowsAheadOfFocus = 10;

/**
 * How many rows of a scrolling list box to draw, and the box's handlers: thousands of rows would
 * cost the screen's first frames for a box that shows a few. Scrolling near the end, or the focus
 * coming near the last drawn row, draws more at once, before the next key, so walking the rows by
 * keyboard never leaves the box early.
 */
export function useRowsAsScrolled(total: number) {
  const [drawn, setDrawn] = useState(rowsAtFirst);
  const drawMore = () => drawn < total && setDrawn(drawn + rowsPerStep);
  const onScroll = (event: UIEvent<HTMLElement>) => {
    const box = event.currentTarget;
    if (box.scrollTop + 2 * box.clientHeight >= box.scrollHeight) drawMore();
  };
  const onFocus = (event: FocusEvent<HTMLElement>) => {
    const row = (event.target as Element).closest("li");
    if (row && [...event.currentTarget.children].indexOf(row) >= drawn - rowsAheadOfFocus) drawMore();
  };
  return { drawn: Math.min(drawn, total), handlers: { onScroll, onFocus } };
}
