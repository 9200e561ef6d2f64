// Whether a text is a repeat rule a task may carry: RFC 5545 RRULE text without its "RRULE:"
// prefix, repeating daily, weekly, monthly or yearly. The data file and the companion's records are
// read through it; the companion refuses the same rules on its side.
import { RRule } from "rrule";

export const repeatFrequencies = ["DAILY", "WEEKLY", "MONTHLY", "YEARLY"] as const;
export type RepeatFrequency = (typeof repeatFrequencies)[number];

const ruleParts = new Set(["FREQ", "INTERVAL", "COUNT", "UNTIL", "BYDAY", "BYMONTHDAY", "BYMONTH", "BYSETPOS", "BYYEARDAY", "BYWEEKNO", "WKST"]);
const positiveWhole = /^[1-9]\d{0,8}$/;
const untilForm = /^\d{8}(T\d{6}Z?)?$/;

/** Why `rule` cannot be a task's repeat rule, or undefined when it can. */
export function repeatRuleProblem(rule: string): string | undefined {
  const parts = new Map<string, string>();
  for (const part of rule.split(";")) {
    const [name, value, ...rest] = part.split("=");
    if (!name || value === undefined || value === "" || rest.length > 0 || !ruleParts.has(name.toUpperCase()) || parts.has(name.toUpperCase()))
      return `'${rule}' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'`;
    parts.set(name.toUpperCase(), value.toUpperCase());
  }
  const freq = parts.get("FREQ");
  if (!repeatFrequencies.includes(freq as RepeatFrequency)) return `a repeat rule needs FREQ of ${repeatFrequencies.join(", ")}`;
  for (const name of ["INTERVAL", "COUNT"]) {
    const value = parts.get(name);
    if (value !== undefined && !positiveWhole.test(value)) return `${name} must be a whole number from 1`;
  }
  const until = parts.get("UNTIL");
  if (until !== undefined && !untilForm.test(until)) return "UNTIL must be a date like 20271231 or 20271231T235959";
  if (until !== undefined && parts.has("COUNT")) return "a repeat rule ends either UNTIL a date or after a COUNT, not both";
  try {
    const rrule = new RRule({ ...RRule.parseString(rule), dtstart: new Date(0) });
    rrule.after(new Date(0));
  } catch {
    return `'${rule}' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'`;
  }
  return undefined;
}

export const isRepeatRule = (rule: unknown): rule is string => typeof rule === "string" && repeatRuleProblem(rule) === undefined;
