// Timewarrior's `timew export`: a JSON array of intervals with start, end and tags. Each closed
// interval is a session; its first tag names the task, the others become the task's tags.
import { compactUtcDate, fieldLine, jsonRecords } from "./json-records";
import { contentIds, emptyPlan, ImportFileError, type ImportPlan } from "./plan";

export function readTimewarrior(file: string): ImportPlan {
  const plan = emptyPlan("timewarrior");
  const idOf = contentIds();
  jsonRecords(file).forEach((interval, index) => {
    const start = compactUtcDate(interval.start);
    if (!start) throw new ImportFileError(fieldLine(file, index, "start"), `start ${JSON.stringify(interval.start) ?? "is missing and"} is not a date like 20261216T093000Z`);
    const end = interval.end === undefined ? undefined : compactUtcDate(interval.end);
    if (interval.end !== undefined && !end) throw new ImportFileError(fieldLine(file, index, "end"), `end ${JSON.stringify(interval.end)} is not a date like 20261216T093000Z`);
    if (end && end < start) throw new ImportFileError(fieldLine(file, index, "end"), "the interval ends before it starts");
    const tags = Array.isArray(interval.tags) ? interval.tags.filter((tag): tag is string => typeof tag === "string" && tag.trim() !== "") : [];
    const what = `interval from ${start.toISOString()}`;
    if (!end) return plan.skipped.push({ what, reason: "still running: stop it in Timewarrior and import again" });
    if (!tags.length) return plan.skipped.push({ what, reason: "has no tag to name its task" });
    const [title, ...others] = tags;
    plan.sessions.push({
      sourceId: idOf(`${interval.start as string}|${interval.end as string}|${tags.join(",")}`),
      taskTitle: title!.trim(),
      ...(others.length ? { tags: others } : {}),
      start,
      end,
    });
  });
  return plan;
}
