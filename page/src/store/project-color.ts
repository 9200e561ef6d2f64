// Project colours are "#rrggbb" and nothing else: a colour is put into styles, where any other
// text (such as `url(…)`) could make the window fetch from elsewhere.

/** The colour of a new project, and the one shown for a stored colour that is not "#rrggbb". */
const defaultProjectColor = "#863bff";

export const isProjectColor = (value: unknown): value is string => typeof value === "string" && /^#[0-9a-f]{6}$/i.test(value);

/** What a project's colour is shown as. */
export const shownProjectColor = (value: unknown): string => (isProjectColor(value) ? value : defaultProjectColor);
