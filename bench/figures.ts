// One layout for every benchmark's figures: the figure, then, where it has them, the reference
// measured in the same run (the bare window) with the ratio to it, and the goal it is held to. The
// machine's load at the time is printed once per benchmark, since it moves every timing.
import { loadavg } from "node:os";

const median = (values: readonly number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export interface Figure {
  label: string;
  value: number;
  unit: "ms" | "MiB" | "fps" | "%";
  /** A range to show after the value, for medians: the lowest and highest run. */
  range?: readonly number[];
  /** The same measure of the bare window, in the same run. */
  reference?: number;
  /** The goal, as a reader compares it: "≤ 300 ms", "≤ 1.3×". */
  goal?: string;
}

const number = (value: number, unit: string) => `${value.toFixed(unit === "MiB" ? 1 : 0)} ${unit}`;

/** One figure on one line. */
export function printFigure({ label, value, unit, range, reference, goal }: Figure) {
  let line = `${label.padEnd(56)}${number(value, unit).padStart(10)}`;
  if (range && range.length > 1) line += `  (${Math.min(...range).toFixed(0)}–${Math.max(...range).toFixed(0)})`;
  if (reference !== undefined) line += `   bare window ${number(reference, unit)}, ${(value / reference).toFixed(2)}×`;
  if (goal) line += `   goal ${goal}`;
  console.log(line);
}

/** The median of `runs` as a figure, with their range. */
export function medianFigure(label: string, runs: readonly number[], unit: Figure["unit"], extra: Omit<Figure, "label" | "value" | "unit" | "range"> = {}) {
  printFigure({ label: `${label} (median of ${runs.length})`, value: median(runs), unit, range: runs, ...extra });
}

/** A heading with the machine's load averages, which every figure below depends on. */
export function printHeading(title: string) {
  const [one, five] = loadavg();
  console.log(`\n${title} — load average ${one!.toFixed(1)} (1 min), ${five!.toFixed(1)} (5 min)`);
}
