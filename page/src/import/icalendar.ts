// iCalendar through ical.js: each VTODO is a task, each VEVENT a time entry offered to the user.
// Time zones come from the file's VTIMEZONEs (or UTC), so a TZID time keeps its instant across a
// daylight-saving change.
import ICAL from "ical.js";
import type { TaskPriority, TaskStatus } from "../store/types";
import { emptyPlan, ImportFileError, noteMapping, taskLabel, type ImportPlan, type PlannedTask } from "./plan";
import { checkedRepeat } from "./repeat-rule";

const statusMap: Record<string, TaskStatus> = { "NEEDS-ACTION": "not_started", "IN-PROCESS": "in_progress", COMPLETED: "done" };
/** Written by our export beside STATUS, which has no word for paused, blocked or partly done. */
export const exactStatusProperty = "x-zandrel-status";
export const projectProperty = "x-zandrel-project";
const ourStatuses = new Set<string>(["not_started", "in_progress", "paused", "blocked", "partial_done", "done"]);

/** RFC 5545: 1–4 high, 5 medium, 6–9 low, 0 undefined; 1 alone is our critical. */
export function priorityOfLevel(level: number): TaskPriority {
  if (level === 1) return "critical";
  if (level >= 2 && level <= 4) return "high";
  if (level >= 6 && level <= 9) return "low";
  return "medium";
}

/** The file's lines with folds undone, each with the number of the line it starts on. */
function unfoldedLines(file: string): { text: string; line: number }[] {
  const lines: { text: string; line: number }[] = [];
  file.split(/\r?\n/).forEach((text, index) => {
    if (/^[ \t]/.test(text) && lines.length) lines[lines.length - 1]!.text += text.slice(1);
    else lines.push({ text, line: index + 1 });
  });
  return lines;
}

/** The line of a parser's complaint: the line it quotes, or the last one for a component never closed. */
function syntaxLine(file: string, message: string): number {
  const lines = unfoldedLines(file);
  // The offending text is the last quoted part of the message.
  const quoted = [...message.matchAll(/"([^"]+)"/g)].at(-1)?.[1];
  const found = quoted === undefined ? undefined : lines.find((l) => l.text.includes(quoted));
  return found?.line ?? lines.filter((l) => l.text.trim()).at(-1)?.line ?? 1;
}

/** The unfolded line of `property` inside the `nth` component named `name` (or its BEGIN line). */
function propertyAt(lines: { text: string; line: number }[], name: string, nth: number, property?: string) {
  const begins = lines.filter((l) => l.text.toUpperCase() === `BEGIN:${name.toUpperCase()}`);
  const begin = begins[nth];
  if (!begin || !property) return begin;
  const upper = property.toUpperCase();
  const rest = lines.slice(lines.indexOf(begin));
  const end = rest.findIndex((l) => l.text.toUpperCase() === `END:${name.toUpperCase()}`);
  return rest.slice(0, end < 0 ? undefined : end).find((l) => l.text.toUpperCase().startsWith(`${upper}:`) || l.text.toUpperCase().startsWith(`${upper};`)) ?? begin;
}

function withTimezones<T>(calendar: ICAL.Component, work: () => T): T {
  const zones = calendar.getAllSubcomponents("vtimezone").map((zone) => new ICAL.Timezone(zone));
  for (const zone of zones) ICAL.TimezoneService.register(zone);
  try {
    return work();
  } finally {
    for (const zone of zones) ICAL.TimezoneService.remove(zone.tzid);
  }
}

export function readICalendar(file: string): ImportPlan {
  let calendar: ICAL.Component;
  try {
    calendar = new ICAL.Component(ICAL.parse(file) as unknown[]);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    throw new ImportFileError(syntaxLine(file, message), message);
  }
  if (calendar.name !== "vcalendar") throw new ImportFileError(1, "the file does not begin with BEGIN:VCALENDAR");
  const lines = unfoldedLines(file);
  const lineOf = (name: string, nth: number, property?: string) => propertyAt(lines, name, nth, property)?.line ?? 1;
  return withTimezones(calendar, () => {
    const plan = emptyPlan("icalendar");
    const related: { task: string; title: string; on: string; type: string }[] = [];

    calendar.getAllSubcomponents("vtodo").forEach((todo, nth) => {
      // Values are read lazily by ical.js: a bad one surfaces here, named by its property's line.
      let property: string | undefined;
      const read = <T>(name: string, get: () => T): T => {
        property = name;
        return get();
      };
      try {
        const uid = read("uid", () => todo.getFirstPropertyValue("uid"))?.toString();
        const title = read("summary", () => todo.getFirstPropertyValue("summary"))?.toString().trim();
        if (!uid) throw new Error("a to-do has no UID");
        if (!title) throw new Error(`to-do ${uid} has no SUMMARY`);
        const status = read("status", () => todo.getFirstPropertyValue("status"))?.toString().toUpperCase() ?? "NEEDS-ACTION";
        if (status === "CANCELLED") return plan.skipped.push({ what: taskLabel(title), reason: "cancelled" });
        const exact = read(exactStatusProperty, () => todo.getFirstPropertyValue(exactStatusProperty))?.toString();
        const ours = exact && ourStatuses.has(exact) ? (exact as TaskStatus) : (statusMap[status] ?? "not_started");
        noteMapping(plan.statuses, statusMap[status] ? status : `${status} (unknown)`, ours);
        const level = Number(read("priority", () => todo.getFirstPropertyValue("priority")) ?? 0);
        const priority = priorityOfLevel(level);
        noteMapping(plan.priorities, level ? String(level) : "none", priority);

        const task: PlannedTask = { sourceId: uid, title, status: ours, priority };
        const description = read("description", () => todo.getFirstPropertyValue("description"))?.toString();
        if (description) task.description = description;
        const project = read(projectProperty, () => todo.getFirstPropertyValue(projectProperty))?.toString();
        if (project) task.project = project;
        const tags = read("categories", () => todo.getAllProperties("categories").flatMap((p) => p.getValues().map(String)));
        if (tags.length) task.tags = tags;
        const due = read("due", () => todo.getFirstPropertyValue("due") as ICAL.Time | null);
        if (due) task.dueDate = due.toJSDate();
        const created = read("created", () => todo.getFirstPropertyValue("created") as ICAL.Time | null);
        if (created) task.createdAt = created.toJSDate();
        const modified = read("last-modified", () => todo.getFirstPropertyValue("last-modified") as ICAL.Time | null);
        if (modified) task.updatedAt = modified.toJSDate();
        const rule = read("rrule", () => todo.getFirstPropertyValue("rrule") as ICAL.Recur | null);
        if (rule) {
          // The rule as the file spells it: ical.js would write its parts in an order of its own.
          const spelled = propertyAt(lines, "vtodo", nth, "rrule")?.text.replace(/^[^:]*:/, "") ?? rule.toString();
          const repeat = checkedRepeat(spelled);
          if (repeat) task.repeat = repeat;
          else plan.skipped.push({ what: `repeat rule of ${taskLabel(title)}`, reason: `"${rule.toString()}" cannot be read; the task is imported without it` });
        }
        for (const link of read("related-to", () => todo.getAllProperties("related-to"))) {
          related.push({ task: uid, title, on: String(link.getFirstValue()), type: String(link.getParameter("reltype") ?? "PARENT").toUpperCase() });
        }
        plan.tasks.push(task);
      } catch (error) {
        throw new ImportFileError(lineOf("vtodo", nth, property), error instanceof Error ? error.message : String(error));
      }
    });

    const imported = new Set(plan.tasks.map((task) => task.sourceId));
    for (const link of related) {
      // DEPENDS-ON and CHILD: this to-do waits for the other. PARENT: the parent waits for its children.
      const pair = link.type === "PARENT" ? { task: link.on, dependsOn: link.task } : link.type === "DEPENDS-ON" || link.type === "CHILD" ? { task: link.task, dependsOn: link.on } : undefined;
      const what = `dependency of ${taskLabel(link.title)}`;
      if (!pair) plan.skipped.push({ what, reason: `RELTYPE=${link.type} is no dependency` });
      else if (!imported.has(link.on)) plan.skipped.push({ what, reason: `to-do ${link.on} is not in the file` });
      else plan.dependencies.push(pair);
    }

    calendar.getAllSubcomponents("vevent").forEach((event, nth) => {
      let property: string | undefined;
      try {
        property = "summary";
        const title = event.getFirstPropertyValue("summary")?.toString().trim();
        const uid = event.getFirstPropertyValue("uid")?.toString();
        property = "dtstart";
        const what = `event "${title ?? ""}"`;
        if (!title || !uid) return plan.skipped.push({ what, reason: "has no SUMMARY or UID" });
        if (event.hasProperty("rrule")) return plan.skipped.push({ what, reason: "repeats; only single events become time entries" });
        const item = new ICAL.Event(event);
        if (!item.startDate || item.startDate.isDate) return plan.skipped.push({ what, reason: "lasts all day, without times" });
        property = event.hasProperty("dtend") ? "dtend" : "duration";
        const start = item.startDate.toJSDate();
        const end = item.endDate.toJSDate();
        if (!(end > start)) return plan.skipped.push({ what, reason: "has no length" });
        plan.sessions.push({ sourceId: uid, taskTitle: title, start, end, fromEvent: true });
      } catch (error) {
        throw new ImportFileError(lineOf("vevent", nth, property), error instanceof Error ? error.message : String(error));
      }
    });
    return plan;
  });
}
