// Accent colours (a project's, a status's) used as text. Each theme keeps the colour as it is
// where it reads well on the theme's surfaces; otherwise it is mixed toward the theme's text colour
// just enough to be readable (4.5:1, with a little room for tinted backgrounds).
type Rgb = readonly [number, number, number];

interface ThemeText {
  text: Rgb;
  /** The surface text stands on that is hardest to read against. */
  surface: Rgb;
}

const light: ThemeText = { text: [0x1a, 0x1a, 0x1a], surface: [0xe8, 0xe8, 0xe8] };
const dark: ThemeText = { text: [0xff, 0xff, 0xff], surface: [0x26, 0x26, 0x26] };
const wanted = 4.7;

const parse = (hex: string): Rgb | undefined =>
  /^#[0-9a-f]{6}$/i.test(hex) ? [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as unknown as Rgb : undefined;

const hex = (rgb: Rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, "0")).join("")}`;

function luminance(rgb: Rgb): number {
  const [r, g, b] = rgb.map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  }) as unknown as Rgb;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a: Rgb, b: Rgb): number {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (high + 0.05) / (low + 0.05);
}

function readableIn(color: Rgb, theme: ThemeText): string {
  for (let share = 100; share >= 0; share -= 5) {
    const mixed = color.map((c, i) => Math.round((c * share + theme.text[i]! * (100 - share)) / 100)) as unknown as Rgb;
    if (contrast(mixed, theme.surface) >= wanted) return hex(mixed);
  }
  return hex(theme.text);
}

const known = new Map<string, string>();

/**
 * The CSS colour for text in `color` (in the dark theme `darkColor`, when the themes differ), as
 * `light-dark(…)`: the page's `color-scheme` picks the theme's half. Colours that are not "#rrggbb"
 * are returned as they are.
 */
export function readableText(color: string, darkColor = color): string {
  const key = `${color} ${darkColor}`;
  let value = known.get(key);
  if (value === undefined) {
    const [inLight, inDark] = [parse(color), parse(darkColor)];
    value = inLight && inDark ? `light-dark(${readableIn(inLight, light)}, ${readableIn(inDark, dark)})` : color;
    known.set(key, value);
  }
  return value;
}

/** The palette's primary and secondary colours (each theme has its own) and its tertiary, as text. */
export const primaryText = readableText("#b90afc", "#de8eff");
export const secondaryText = readableText("#006a6a", "#00fbfb");
export const tertiaryText = readableText("#69fd5d");
