// The locale that dates and numbers are formatted for. Under the C locale some engines report the
// language "C", which Intl refuses with a RangeError; any tag Intl does not know means English.

export const fallbackLocale = "en-US";

export function formattingLocale(language: string = navigator.language): string {
  try {
    return Intl.DateTimeFormat.supportedLocalesOf(language).length > 0 && Intl.NumberFormat.supportedLocalesOf(language).length > 0 ? language : fallbackLocale;
  } catch {
    return fallbackLocale;
  }
}
