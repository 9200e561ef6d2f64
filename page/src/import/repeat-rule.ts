// Repeat rules as tasks keep them: RFC 5545 RRULE text without the "RRULE:" prefix, checked by
// rrule and kept as the file spells it.
import { RRule } from "rrule";

/** The rule, or nothing when the text is not a rule with a frequency. */
export function checkedRepeat(text: string): string | undefined {
  try {
    const rule = text.trim().replace(/^RRULE:/i, "");
    const options = RRule.parseString(rule);
    // Building the rule checks what parsing lets through, such as a missing frequency.
    new RRule(options);
    return options.freq === undefined ? undefined : rule;
  } catch {
    return undefined;
  }
}
