// Repeat rules: RFC 5545 RRULE text without its "RRULE:" prefix ("FREQ=WEEKLY;BYDAY=MO,WE"), the
// presets the forms offer, the rule in words, and the date of a task's next occurrence.
//
// Occurrences are reckoned in local wall-clock time: the due date's local year, day and hour are
// handed to rrule as a "floating" UTC date and read back the same way, so a task due at 09:00 stays
// due at 09:00 on both sides of a daylight-saving change. Days a rule names that a month lacks are
// skipped, as RFC 5545 says (monthly on the 31st has no February occurrence), so the dates agree
// with any calendar the rule is exported to.
import { RRule, type Options, type Weekday } from "rrule";
import { isRepeatRule, repeatRuleProblem, type RepeatFrequency } from "../store/repeat-rule";

export { isRepeatRule, repeatRuleProblem, repeatFrequencies, type RepeatFrequency } from "../store/repeat-rule";


export const repeatPresets = ["none", "daily", "weekdays", "weekly", "monthly", "yearly"] as const;
export type RepeatPreset = (typeof repeatPresets)[number];

export const repeatPresetLabels: Readonly<Record<RepeatPreset | "custom", string>> = {
  none: "Does not repeat",
  daily: "Daily",
  weekdays: "Weekdays",
  weekly: "Weekly",
  monthly: "Monthly",
  yearly: "Yearly",
  custom: "Custom…",
};

/** RFC 5545's day codes, Monday first as rrule counts them. */
export const dayCodes = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"] as const;
export type DayCode = (typeof dayCodes)[number];
export const dayNames: Readonly<Record<DayCode, string>> = {
  MO: "Monday",
  TU: "Tuesday",
  WE: "Wednesday",
  TH: "Thursday",
  FR: "Friday",
  SA: "Saturday",
  SU: "Sunday",
};

/** The day code of a date's local weekday. */
export const dayCodeOf = (date: Date): DayCode => dayCodes[(date.getDay() + 6) % 7]!;

/** A preset's rule, anchored on `anchor`'s local weekday, day of the month and month. */
export function presetRule(preset: RepeatPreset, anchor: Date): string | null {
  switch (preset) {
    case "none":
      return null;
    case "daily":
      return "FREQ=DAILY";
    case "weekdays":
      return "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
    case "weekly":
      return `FREQ=WEEKLY;BYDAY=${dayCodeOf(anchor)}`;
    case "monthly":
      return `FREQ=MONTHLY;BYMONTHDAY=${anchor.getDate()}`;
    case "yearly":
      return `FREQ=YEARLY;BYMONTH=${anchor.getMonth() + 1};BYMONTHDAY=${anchor.getDate()}`;
  }
}

const presetShapes: readonly [RepeatPreset, RegExp][] = [
  ["daily", /^FREQ=DAILY$/],
  ["weekdays", /^FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR$/],
  ["weekly", /^FREQ=WEEKLY;BYDAY=(MO|TU|WE|TH|FR|SA|SU)$/],
  ["monthly", /^FREQ=MONTHLY;BYMONTHDAY=\d{1,2}$/],
  ["yearly", /^FREQ=YEARLY;BYMONTH=\d{1,2};BYMONTHDAY=\d{1,2}$/],
];

/** The preset a stored rule reads as, "custom" for any other rule. */
export function presetOf(rule: string | null | undefined): RepeatPreset | "custom" {
  if (!rule) return "none";
  return presetShapes.find(([, shape]) => shape.test(rule))?.[0] ?? "custom";
}


/** The rule in words: "every week on Monday, Wednesday"; the text itself when rrule cannot say it. */
export function repeatInWords(rule: string): string {
  try {
    return new RRule(RRule.parseString(rule)).toText();
  } catch {
    return rule;
  }
}

/** A local wall-clock time as the UTC date rrule reckons with. */
export const floating = (local: Date) =>
  new Date(Date.UTC(local.getFullYear(), local.getMonth(), local.getDate(), local.getHours(), local.getMinutes(), local.getSeconds(), local.getMilliseconds()));

/** The local time a floating date stands for. */
export const fromFloating = (float: Date) =>
  new Date(float.getUTCFullYear(), float.getUTCMonth(), float.getUTCDate(), float.getUTCHours(), float.getUTCMinutes(), float.getUTCSeconds(), float.getUTCMilliseconds());

const startOfDay = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate());

export interface NextOccurrence {
  dueDate: Date;
  /** The rule the next task carries: a COUNT counts down by the one occurrence used. */
  repeat: string;
}

/**
 * The occurrence after a task due `due` (or, without a due date, after the day `doneAt` falls on),
 * or undefined when the rule has ended: its UNTIL is past, or its COUNT is used up. A COUNT counts
 * the occurrences left including this one, so COUNT=1 is the last.
 */
export function nextOccurrence(rule: string, due: Date | undefined, doneAt: Date): NextOccurrence | undefined {
  if (repeatRuleProblem(rule) !== undefined) return undefined;
  const options: Partial<Options> = RRule.parseString(rule);
  const count = options.count ?? undefined;
  if (count !== undefined && count <= 1) return undefined;
  const from = floating(due ?? startOfDay(doneAt));
  const next = new RRule({ ...options, count: null, dtstart: from }).after(from, false);
  if (!next) return undefined;
  return {
    dueDate: fromFloating(next),
    repeat: count === undefined ? rule : rule.replace(/COUNT=\d+/i, `COUNT=${count - 1}`),
  };
}

/** The parts of a rule the custom dialog edits. */
export interface RepeatParts {
  freq: RepeatFrequency;
  interval: number;
  /** Weekly: the chosen days. */
  days: DayCode[];
  /** Monthly: on a day of the month, or on the nth (−1 for last) weekday. */
  monthlyBy: "day" | "weekday";
  monthDay: number;
  nth: number;
  weekday: DayCode;
  end: "never" | "until" | "count";
  /** The last day, "2027-01-31". */
  until: string;
  count: number;
}

const isoDay = (date: Date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;

/** A dialog's starting point: the stored rule's parts, or a weekly rule anchored on `anchor`. */
export function repeatParts(rule: string | null | undefined, anchor: Date): RepeatParts {
  const nthOfMonth = Math.ceil(anchor.getDate() / 7);
  const parts: RepeatParts = {
    freq: "WEEKLY",
    interval: 1,
    days: [dayCodeOf(anchor)],
    monthlyBy: "day",
    monthDay: anchor.getDate(),
    nth: nthOfMonth > 4 ? -1 : nthOfMonth,
    weekday: dayCodeOf(anchor),
    end: "never",
    until: isoDay(new Date(anchor.getFullYear(), anchor.getMonth() + 3, anchor.getDate())),
    count: 10,
  };
  if (!rule || !isRepeatRule(rule)) return parts;
  const options = RRule.parseString(rule);
  // rrule numbers its frequencies from yearly.
  const byNumber: readonly RepeatFrequency[] = ["YEARLY", "MONTHLY", "WEEKLY", "DAILY"];
  parts.freq = byNumber[options.freq ?? 2] ?? "WEEKLY";
  parts.interval = options.interval ?? 1;
  const weekdays = ([] as (Weekday | number)[]).concat((options.byweekday as Weekday | Weekday[] | null) ?? []);
  const codeOf = (day: Weekday | number) => dayCodes[typeof day === "number" ? day : day.weekday]!;
  if (parts.freq === "WEEKLY" && weekdays.length > 0) parts.days = weekdays.map(codeOf);
  if (parts.freq === "MONTHLY") {
    const nthDay = weekdays.find((day): day is Weekday => typeof day !== "number" && day.n !== undefined && day.n !== 0);
    if (nthDay) {
      parts.monthlyBy = "weekday";
      parts.nth = nthDay.n!;
      parts.weekday = codeOf(nthDay);
    } else if (typeof options.bymonthday === "number" || Array.isArray(options.bymonthday)) {
      parts.monthDay = ([] as number[]).concat(options.bymonthday)[0] ?? parts.monthDay;
    }
  }
  if (options.until) {
    parts.end = "until";
    parts.until = options.until.toISOString().slice(0, 10);
  } else if (options.count) {
    parts.end = "count";
    parts.count = options.count;
  }
  return parts;
}

/** The rule the dialog's parts make; yearly follows the anchor's day and month. */
export function ruleOfParts(parts: RepeatParts, anchor: Date): string {
  const pieces = [`FREQ=${parts.freq}`];
  if (parts.interval > 1) pieces.push(`INTERVAL=${parts.interval}`);
  if (parts.freq === "WEEKLY") {
    const days = dayCodes.filter((code) => parts.days.includes(code));
    pieces.push(`BYDAY=${(days.length > 0 ? days : [dayCodeOf(anchor)]).join(",")}`);
  }
  if (parts.freq === "MONTHLY") pieces.push(parts.monthlyBy === "day" ? `BYMONTHDAY=${parts.monthDay}` : `BYDAY=${parts.nth}${parts.weekday}`);
  if (parts.freq === "YEARLY") pieces.push(`BYMONTH=${anchor.getMonth() + 1};BYMONTHDAY=${anchor.getDate()}`);
  // The last day's end, as floating time: an occurrence later that day still counts.
  if (parts.end === "until" && /^\d{4}-\d{2}-\d{2}$/.test(parts.until)) pieces.push(`UNTIL=${parts.until.replaceAll("-", "")}T235959`);
  if (parts.end === "count") pieces.push(`COUNT=${Math.max(1, Math.floor(parts.count))}`);
  return pieces.join(";");
}

/** "second Tuesday", "last Friday". */
export const nthNames: Readonly<Record<number, string>> = { 1: "first", 2: "second", 3: "third", 4: "fourth", [-1]: "last" };
