// Repeat rules as tasks keep them: RFC 5545 RRULE text without the "RRULE:" prefix, checked and
// written in one spelling by rrule.
import { RRule } from "rrule";

/** The rule in its usual spelling, or nothing when the text is not a rule with a frequency. */
export function checkedRepeat(text: string): string | undefined {
  try {
    const options = RRule.parseString(text.trim().replace(/^RRULE:/i, ""));
    if (options.freq === undefined) return undefined;
    return new RRule(options).toString().replace(/^RRULE:/, "");
  } catch {
    return undefined;
  }
}
