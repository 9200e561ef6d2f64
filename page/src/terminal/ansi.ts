// The select-graphic-rendition sequences of the terminal's output, and helpers to colour text.

export const ansiStyles = {
  reset: "\x1b[0m",
  bold: "\x1b[1m",
  dim: "\x1b[2m",
  cyan: "\x1b[36m",
  green: "\x1b[32m",
  red: "\x1b[31m",
  yellow: "\x1b[33m",
  magenta: "\x1b[35m",
  white: "\x1b[37m",
  gray: "\x1b[90m",
} as const;

export type AnsiStyle = keyof typeof ansiStyles;

/** `text` in the given styles, ending with `reset`. */
export const paint = (text: string, ...styles: AnsiStyle[]) => styles.map((style) => ansiStyles[style]).join("") + text + ansiStyles.reset;

/** Filled with spaces on the right up to `width`; longer text is not cut. */
export const pad = (text: string | number, width: number) => String(text).padEnd(width);

export const rule = (length: number) => `  ${paint("─".repeat(length), "gray")}`;
