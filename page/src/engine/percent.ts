/**
 * `part` of `whole` in whole percent, halves rounded upward; 0 when `whole` is not above 0.
 * Computed on whole numbers (counts, milliseconds): through floating point, 23 of 40 is
 * 57.49999… and would round down.
 */
export function wholePercent(part: number, whole: number): number {
  if (!(whole > 0)) return 0;
  const numerator = 200 * part + whole;
  const denominator = 2 * whole;
  // Floor division by exact remainder, so no quotient is rounded on the way.
  const remainder = ((numerator % denominator) + denominator) % denominator;
  return (numerator - remainder) / denominator;
}
