// Shared rules of the chart axes.

/** Which of `count` category labels show: one, then `skip` left out, and so on. */
export const shownCategories = (count: number, skip: number) => Array.from({ length: count }, (_, i) => i).filter((i) => i % (skip + 1) === 0);

/** About five ticks from zero to the largest value; whole numbers only when asked. */
export function valueTicks(ticks: number[], wholeNumbers: boolean): number[] {
  return wholeNumbers ? ticks.filter(Number.isInteger) : ticks;
}

/** The upper end of a value axis: the largest value, or 1 when everything is zero. */
export const valueDomainTop = (values: Iterable<number>) => {
  let top = 0;
  for (const value of values) if (value > top) top = value;
  return top > 0 ? top : 1;
};

export const hoursTick = (value: number) => `${value}h`;
