import { afterAll, describe, expect, it } from "vitest";
import { nextOccurrence, presetOf, presetRule, repeatInWords, repeatParts, repeatRuleProblem, ruleOfParts } from "./repeat";

const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});

/** A local wall-clock time in the zone in force: "2026-01-31 09:00". */
const local = (text: string) => {
  const [day, time = "00:00"] = text.split(" ");
  const [y, m, d] = day!.split("-").map(Number);
  const [h, min] = time.split(":").map(Number);
  return new Date(y!, m! - 1, d!, h!, min!);
};
const shown = (date: Date | undefined) =>
  date &&
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")} ` +
    `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;

describe.each(["Europe/Berlin", "America/New_York"])("next occurrences in %s", (zone) => {
  // Node reads TZ again whenever it changes; local() must run after this.
  const inZone = <T>(work: () => T) => {
    process.env.TZ = zone;
    return work();
  };

  it.each([
    ["daily", "FREQ=DAILY", "2026-03-10 09:00", "2026-03-11 09:00"],
    ["every 3 days", "FREQ=DAILY;INTERVAL=3", "2026-03-10 09:00", "2026-03-13 09:00"],
    ["weekdays, from a Friday", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-03-13 17:30", "2026-03-16 17:30"],
    ["every 2 weeks on Monday and Thursday, from a Thursday", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "2026-03-12 08:00", "2026-03-23 08:00"],
    ["monthly on the 31st skips the months without one", "FREQ=MONTHLY;BYMONTHDAY=31", "2026-01-31 10:00", "2026-03-31 10:00"],
    ["monthly on the last day", "FREQ=MONTHLY;BYMONTHDAY=-1", "2028-01-31 10:00", "2028-02-29 10:00"],
    ["second Tuesday", "FREQ=MONTHLY;BYDAY=2TU", "2026-03-10 09:00", "2026-04-14 09:00"],
    ["last Friday", "FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 09:00", "2026-02-27 09:00"],
    ["yearly on Feb 29 waits for the next leap year", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2028-02-29 12:00", "2032-02-29 12:00"],
    // Across the spring change (Europe: 29 March; America: 8 March) and the autumn one.
    ["daily across the spring change", "FREQ=DAILY", "2026-03-07 09:00", "2026-03-08 09:00"],
    ["weekly across the spring change", "FREQ=WEEKLY;BYDAY=SA", "2026-03-28 23:30", "2026-04-04 23:30"],
    ["weekly across the autumn change", "FREQ=WEEKLY;BYDAY=SA", "2026-10-24 01:30", "2026-10-31 01:30"],
    ["daily across the autumn change in America", "FREQ=DAILY", "2026-10-31 09:00", "2026-11-01 09:00"],
    ["until a date includes that day", "FREQ=DAILY;UNTIL=20260311T235959", "2026-03-10 21:00", "2026-03-11 21:00"],
    ["a count left keeps going", "FREQ=WEEKLY;BYDAY=TU;COUNT=3", "2026-03-10 09:00", "2026-03-17 09:00"],
  ])("%s", (_, rule, due, expected) => {
    inZone(() => {
      const next = nextOccurrence(rule, local(due), local("2026-12-01 12:00"));
      expect(shown(next?.dueDate)).toBe(expected);
    });
  });

  it.each([
    ["until has passed", "FREQ=DAILY;UNTIL=20260310T235959", "2026-03-10 09:00"],
    ["the count is used up", "FREQ=DAILY;COUNT=1", "2026-03-10 09:00"],
  ])("ends when %s", (_, rule, due) => {
    inZone(() => expect(nextOccurrence(rule, local(due), local("2026-03-10 12:00"))).toBeUndefined());
  });

  it("counts a COUNT down in the next occurrence's rule", () => {
    inZone(() => expect(nextOccurrence("FREQ=WEEKLY;BYDAY=TU;COUNT=3", local("2026-03-10 09:00"), new Date())?.repeat).toBe("FREQ=WEEKLY;BYDAY=TU;COUNT=2"));
  });

  it("repeats a task without a due date from the day it was done", () => {
    inZone(() => {
      expect(shown(nextOccurrence("FREQ=DAILY", undefined, local("2026-03-28 22:15"))?.dueDate)).toBe("2026-03-29 00:00");
      // Done on a Wednesday: the next Friday of the same week.
      expect(shown(nextOccurrence("FREQ=WEEKLY;BYDAY=FR", undefined, local("2026-03-11 08:00"))?.dueDate)).toBe("2026-03-13 00:00");
    });
  });
});

describe("repeat rules", () => {
  it.each([
    ["FREQ=WEEKLY;BYDAY=MO,WE", undefined],
    ["FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20271231", undefined],
    ["FREQ=HOURLY", "a repeat rule needs FREQ of DAILY, WEEKLY, MONTHLY, YEARLY"],
    ["RRULE:FREQ=DAILY", "'RRULE:FREQ=DAILY' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"],
    ["FREQ=DAILY;COUNT=abc", "COUNT must be a whole number from 1"],
    ["FREQ=DAILY;INTERVAL=0", "INTERVAL must be a whole number from 1"],
    ["FREQ=DAILY;UNTIL=tomorrow", "UNTIL must be a date like 20271231 or 20271231T235959"],
    ["FREQ=DAILY;COUNT=2;UNTIL=20271231", "a repeat rule ends either UNTIL a date or after a COUNT, not both"],
    ["FREQ=WEEKLY;BYDAY=XX", "'FREQ=WEEKLY;BYDAY=XX' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"],
    ["", "'' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"],
  ])("%j: %s", (rule, problem) => {
    expect(repeatRuleProblem(rule)).toBe(problem);
  });

  it("anchors the presets on the date and reads them back, and a custom rule as custom", () => {
    const anchor = new Date(2026, 2, 12, 9); // a Thursday
    const rules = (["none", "daily", "weekdays", "weekly", "monthly", "yearly"] as const).map((preset) => [presetRule(preset, anchor), presetOf(presetRule(preset, anchor))]);
    expect(rules).toEqual([
      [null, "none"],
      ["FREQ=DAILY", "daily"],
      ["FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "weekdays"],
      ["FREQ=WEEKLY;BYDAY=TH", "weekly"],
      ["FREQ=MONTHLY;BYMONTHDAY=12", "monthly"],
      ["FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=12", "yearly"],
    ]);
    expect(presetOf("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH")).toBe("custom");
  });

  it("says a rule in words", () => {
    expect(repeatInWords("FREQ=WEEKLY;BYDAY=MO,WE")).toBe("every week on Monday, Wednesday");
    expect(repeatInWords("FREQ=MONTHLY;BYDAY=2TU")).toBe("every month on the 2nd Tuesday");
  });

  it.each([
    "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270131T235959",
    "FREQ=MONTHLY;BYDAY=-1FR;COUNT=6",
    "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15",
    "FREQ=DAILY;INTERVAL=4",
  ])("the custom dialog's parts make %s again", (rule) => {
    const anchor = new Date(2026, 2, 12);
    expect(ruleOfParts(repeatParts(rule, anchor), anchor)).toBe(rule);
  });
});
