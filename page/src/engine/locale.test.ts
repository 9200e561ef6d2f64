import { describe, expect, it } from "vitest";
import { formattingLocale } from "./locale";

describe("formattingLocale", () => {
  it.each([
    ["C", "en-US"],
    ["C.UTF-8", "en-US"],
    ["POSIX", "en-US"],
    ["", "en-US"],
    ["de-DE", "de-DE"],
    ["en-GB", "en-GB"],
  ])("%j formats as %s, and formatting with it does not throw", (language, expected) => {
    const locale = formattingLocale(language);
    expect(locale).toBe(expected);
    expect(() => new Intl.DateTimeFormat(locale).format(0)).not.toThrow();
    expect(() => new Intl.NumberFormat(locale).format(1234.5)).not.toThrow();
  });
});
