// Taskwarrior's `task export`: a JSON array of tasks with uuid, description and status.
import type { TaskPriority, TaskStatus } from "../store/types";
import { compactUtcDate, fieldLine, jsonRecords, type JsonRecord } from "./json-records";
import { emptyPlan, ImportFileError, noteMapping, taskLabel, type ImportPlan, type PlannedTask } from "./plan";
import { checkedRepeat } from "./repeat-rule";

const statusMap: Record<string, TaskStatus> = { pending: "not_started", waiting: "paused", completed: "done", recurring: "not_started" };
const priorityMap: Record<string, TaskPriority> = { H: "high", M: "medium", L: "low" };

const weekdays = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
const namedPeriods: Record<string, string> = {
  daily: "FREQ=DAILY", day: "FREQ=DAILY", weekdays, weekly: "FREQ=WEEKLY", week: "FREQ=WEEKLY",
  biweekly: "FREQ=WEEKLY;INTERVAL=2", fortnight: "FREQ=WEEKLY;INTERVAL=2", monthly: "FREQ=MONTHLY", month: "FREQ=MONTHLY",
  bimonthly: "FREQ=MONTHLY;INTERVAL=2", quarterly: "FREQ=MONTHLY;INTERVAL=3", semiannual: "FREQ=MONTHLY;INTERVAL=6",
  yearly: "FREQ=YEARLY", annual: "FREQ=YEARLY", year: "FREQ=YEARLY", biannual: "FREQ=YEARLY;INTERVAL=2", biyearly: "FREQ=YEARLY;INTERVAL=2",
};
const unitFrequency: [RegExp, string][] = [
  [/^(d|days?)$/, "DAILY"],
  [/^(w|wks?|weeks?)$/, "WEEKLY"],
  [/^(mo|mos|mths?|months?)$/, "MONTHLY"],
  [/^(y|yrs?|years?)$/, "YEARLY"],
];

/** Taskwarrior's `recur` ("weekly", "3d", "2mo"…) as a repeat rule, or nothing for a period with no such rule. */
export function repeatOfRecur(recur: string, until?: Date): string | undefined {
  const text = recur.trim().toLowerCase();
  let rule = namedPeriods[text];
  const counted = /^(\d+)\s*([a-z]+)$/.exec(text);
  if (!rule && counted) {
    const frequency = unitFrequency.find(([unit]) => unit.test(counted[2]!))?.[1];
    const every = Number(counted[1]);
    if (frequency && every > 0) rule = every === 1 ? `FREQ=${frequency}` : `FREQ=${frequency};INTERVAL=${every}`;
  }
  if (!rule) return undefined;
  const untilText = until?.toISOString().replace(/[-:]|\.\d{3}/g, "");
  return checkedRepeat(untilText ? `${rule};UNTIL=${untilText}` : rule);
}

const text = (value: unknown) => (typeof value === "string" ? value : undefined);

function annotationText(record: JsonRecord): string | undefined {
  if (!Array.isArray(record.annotations)) return undefined;
  const lines = record.annotations.flatMap((note: unknown) => {
    const description = text((note as JsonRecord | null)?.description);
    if (!description) return [];
    const at = compactUtcDate((note as JsonRecord).entry);
    return [at ? `- ${at.toISOString().slice(0, 10)}: ${description}` : `- ${description}`];
  });
  return lines.length ? lines.join("\n") : undefined;
}

export function readTaskwarrior(file: string): ImportPlan {
  const plan = emptyPlan("taskwarrior");
  const records = jsonRecords(file);
  const dateOf = (record: JsonRecord, index: number, field: string): Date | undefined => {
    if (record[field] === undefined) return undefined;
    const date = compactUtcDate(record[field]);
    if (!date) throw new ImportFileError(fieldLine(file, index, field), `${field} ${JSON.stringify(record[field])} is not a date like 20261216T093000Z`);
    return date;
  };
  const uuids = new Set(records.map((record) => record.uuid));
  const imported = new Set<string>();
  const dependencies: [string, unknown, number][] = [];

  records.forEach((record, index) => {
    const uuid = text(record.uuid);
    const title = text(record.description)?.trim();
    if (!uuid) throw new ImportFileError(fieldLine(file, index, "uuid"), "a task has no uuid");
    if (!title) throw new ImportFileError(fieldLine(file, index, "description"), `task ${uuid} has no description`);
    const status = text(record.status) ?? "pending";
    const [entry, modified, end, due, until] = ["entry", "modified", "end", "due", "until"].map((field) => dateOf(record, index, field));
    if (status === "deleted") return plan.skipped.push({ what: taskLabel(title), reason: "deleted in Taskwarrior" });
    // An occurrence of a repeating task whose template is imported: the template carries the rule.
    if (text(record.parent) && uuids.has(record.parent)) return plan.skipped.push({ what: taskLabel(title), reason: "an occurrence of a repeating task; its repeat rule is imported" });

    const known = statusMap[status];
    const started = status === "pending" && record.start !== undefined;
    const ours = started ? "in_progress" : (known ?? "not_started");
    noteMapping(plan.statuses, known ? (started ? "pending, started" : status) : `${status} (unknown)`, ours);
    const priorityText = text(record.priority);
    const priority = (priorityText && priorityMap[priorityText]) || "medium";
    noteMapping(plan.priorities, priorityText ?? "none", priority);

    const task: PlannedTask = { sourceId: uuid, title, status: ours, priority };
    const notes = annotationText(record);
    if (notes) task.description = notes;
    if (text(record.project)) task.project = text(record.project);
    if (Array.isArray(record.tags)) task.tags = record.tags.filter((tag): tag is string => typeof tag === "string");
    if (due) task.dueDate = due;
    if (entry) task.createdAt = entry;
    if (end ?? modified) task.updatedAt = end ?? modified;
    const recur = text(record.recur);
    if (recur) {
      const repeat = repeatOfRecur(recur, until);
      if (repeat) task.repeat = repeat;
      else plan.skipped.push({ what: `repeat "${recur}" of ${taskLabel(title)}`, reason: "no repeat rule says the same; the task is imported without it" });
    }
    plan.tasks.push(task);
    imported.add(uuid);
    const depends = typeof record.depends === "string" ? record.depends.split(",") : record.depends;
    if (Array.isArray(depends)) for (const on of depends) dependencies.push([uuid, on, index]);
  });

  for (const [uuid, on, index] of dependencies) {
    const title = plan.tasks.find((task) => task.sourceId === uuid)!.title;
    if (typeof on === "string" && imported.has(on)) plan.dependencies.push({ task: uuid, dependsOn: on });
    else if (typeof on === "string" && uuids.has(on)) plan.skipped.push({ what: `dependency of ${taskLabel(title)}`, reason: `task ${on} is not imported` });
    else if (typeof on === "string") plan.skipped.push({ what: `dependency of ${taskLabel(title)}`, reason: `task ${on} is not in the file` });
    else throw new ImportFileError(fieldLine(file, index, "depends"), "depends holds something other than uuids");
  }
  return plan;
}
