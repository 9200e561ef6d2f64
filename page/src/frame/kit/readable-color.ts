/**
 * Text in an accent colour (a project's, a status's), drawn readable on the theme's background:
 * the colour mixed with the foreground, more so in the light theme, where pale accents fade.
 */
export const readableText = (color: string) => `color-mix(in srgb, ${color} var(--accent-text-share), var(--foreground))`;
