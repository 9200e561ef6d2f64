// todo.txt: one task a line. "x" and a completion date for done, "(A)" for priority, a creation
// date, "+project", "@context" (kept as a tag) and "due:YYYY-MM-DD"; other key:value pairs stay
// in the title.
import type { TaskPriority } from "../store/types";
import { contentIds, emptyPlan, ImportFileError, localDay, noteMapping, type ImportPlan, type PlannedTask } from "./plan";

/** A is high, B medium, any later letter low; critical is ours alone. */
function priorityOf(letter: string | undefined): TaskPriority {
  if (letter === "A") return "high";
  if (letter === undefined || letter === "B") return "medium";
  return "low";
}

const datePattern = /^\d{4}-\d{2}-\d{2}$/;

export function readTodoTxt(file: string): ImportPlan {
  const plan = emptyPlan("todotxt");
  const idOf = contentIds();
  file.split(/\r?\n/).forEach((raw, index) => {
    const line = raw.trim();
    if (!line) return;
    const lineNumber = index + 1;
    const words = line.split(/\s+/);
    const day = (word: string) => {
      const date = localDay(word);
      if (!date) throw new ImportFileError(lineNumber, `${word} is not a date`);
      return date;
    };
    const done = words[0] === "x";
    if (done) words.shift();
    let letter = /^\(([A-Z])\)$/.exec(words[0] ?? "")?.[1];
    if (letter) words.shift();
    let completed: Date | undefined;
    let created: Date | undefined;
    if (done && datePattern.test(words[0] ?? "")) {
      completed = day(words.shift()!);
      if (datePattern.test(words[0] ?? "")) created = day(words.shift()!);
    } else if (datePattern.test(words[0] ?? "")) created = day(words.shift()!);

    const title: string[] = [];
    const tags: string[] = [];
    const projects: string[] = [];
    let due: Date | undefined;
    for (const word of words) {
      if (/^\+\S/.test(word)) projects.push(word.slice(1));
      else if (/^@\S/.test(word)) tags.push(word.slice(1));
      else if (word.startsWith("due:")) due = day(word.slice(4));
      // A done task keeps its priority as "pri:A", by the format's convention.
      else if (done && /^pri:[A-Z]$/.test(word)) letter = word.slice(4);
      else title.push(word);
    }
    if (!title.length) throw new ImportFileError(lineNumber, "the task has no text besides its projects, contexts and dates");
    // A second project has no place of ours but a tag.
    tags.push(...projects.slice(1));
    const priority = priorityOf(letter);
    noteMapping(plan.priorities, letter ? `(${letter})` : "none", priority);
    noteMapping(plan.statuses, done ? "x" : "open", done ? "done" : "not_started");
    const task: PlannedTask = { sourceId: idOf(line), title: title.join(" "), status: done ? "done" : "not_started", priority };
    if (projects[0]) task.project = projects[0];
    if (tags.length) task.tags = tags;
    if (due) task.dueDate = due;
    if (created) task.createdAt = created;
    if (completed) task.updatedAt = completed;
    plan.tasks.push(task);
  });
  return plan;
}
