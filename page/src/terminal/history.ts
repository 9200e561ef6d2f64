// The console's command history: oldest first, at most 100 entries, no two equal.

export const historyLimit = 100;

/** The list after running `line`: its equal entries removed, it appended, the oldest beyond the limit dropped. */
export function recordLine(history: readonly string[], line: string): string[] {
  return [...history.filter((entry) => entry !== line), line].slice(-historyLimit);
}

/** The browse position after Up: the newest entry first, then older ones, stopping at the oldest. */
export function olderPosition(history: readonly string[], position: number | undefined): number | undefined {
  if (history.length === 0) return undefined;
  return position === undefined ? history.length - 1 : Math.max(0, position - 1);
}

/** The browse position after Down; past the newest entry there is none. */
export function newerPosition(history: readonly string[], position: number): number | undefined {
  return position + 1 < history.length ? position + 1 : undefined;
}
