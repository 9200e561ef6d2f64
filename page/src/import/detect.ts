// Which tool a file comes from, told by its content alone (a name says little: "export.json" may be
// either JSON export).
import { readCsvRows, readCsvTable, guessCsvMapping, type CsvRole, type CsvTable } from "./csv";
import { readICalendar } from "./icalendar";
import { ImportFileError, type ImportFormat, type ImportPlan } from "./plan";
import { readTaskwarrior } from "./taskwarrior";
import { readTimewarrior } from "./timewarrior";
import { readTodoTxt } from "./todotxt";

export function detectFormat(text: string): ImportFormat {
  const head = text.replace(/^\ufeff/, "").trimStart();
  if (/^BEGIN:VCALENDAR/i.test(head)) return "icalendar";
  if (head.startsWith("[")) {
    // The first record tells: Taskwarrior's have a uuid and a description, Timewarrior's a start.
    const first = /\{[^{}]*/.exec(head)?.[0] ?? "";
    if (/"uuid"\s*:/.test(first) || /"description"\s*:/.test(first)) return "taskwarrior";
    if (/"start"\s*:/.test(first)) return "timewarrior";
    return head.replace(/\s/g, "") === "[]" ? "taskwarrior" : "timewarrior";
  }
  const firstLine = head.split(/\r?\n/, 1)[0] ?? "";
  if (/[,;\t]/.test(firstLine) && guessCsvMapping(readHeader(firstLine)).some((role) => role === "startDate")) return "csv";
  return "todotxt";
}

const readHeader = (line: string) => line.split(/[,;\t]/).map((cell) => cell.replace(/^"|"$/g, "").trim());

/** A file read: its plan, or for a CSV file its table and guessed mapping, to be read once mapped. */
export type ReadFile = { format: Exclude<ImportFormat, "csv">; plan: ImportPlan } | { format: "csv"; table: CsvTable; mapping: CsvRole[]; plan?: ImportPlan; problem?: string };

const readers = { taskwarrior: readTaskwarrior, timewarrior: readTimewarrior, todotxt: readTodoTxt, icalendar: readICalendar };

/** Reads the file in the format it is in; throws an ImportFileError naming the line of what is wrong. */
export function readImportFile(text: string): ReadFile {
  if (!text.trim()) throw new ImportFileError(1, "the file is empty");
  const format = detectFormat(text);
  if (format !== "csv") return { format, plan: readers[format](text) };
  const table = readCsvTable(text);
  return withCsvMapping(table, guessCsvMapping(table.headers));
}

/** The CSV file read with a mapping; a mapping that does not fit the rows says why in `problem`. */
export function withCsvMapping(table: CsvTable, mapping: CsvRole[]): ReadFile & { format: "csv" } {
  try {
    return { format: "csv", table, mapping, plan: readCsvRows(table, mapping) };
  } catch (error) {
    if (error instanceof ImportFileError) return { format: "csv", table, mapping, problem: error.message };
    throw error;
  }
}
