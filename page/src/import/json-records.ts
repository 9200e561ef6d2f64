// The JSON exports (Taskwarrior's and Timewarrior's): an array of objects, each found by its line
// when it is wrong.
import { jsonSyntaxError, lineOf } from "../store/json-lines";
import { ImportFileError } from "./plan";

export type JsonRecord = Record<string, unknown>;

/** The file's records, or an error naming the line of the first that is not an object. */
export function jsonRecords(text: string): JsonRecord[] {
  const syntax = jsonSyntaxError(text);
  if (syntax) throw new ImportFileError(syntax.line, syntax.reason);
  const data: unknown = JSON.parse(text);
  if (!Array.isArray(data)) throw new ImportFileError(1, "the file is not a list of records");
  data.forEach((record, index) => {
    if (typeof record !== "object" || record === null || Array.isArray(record)) throw new ImportFileError(lineOf(text, [index]), "a record is not an object");
  });
  return data as JsonRecord[];
}

/** The line of a record's field (or of the record when the field is missing). */
export const fieldLine = (text: string, index: number, field?: string) => lineOf(text, field === undefined ? [index] : [index, field]);

/** "20261216T093000Z", the compact UTC form both tools write (the extended ISO form is read too). */
export function compactUtcDate(value: unknown): Date | undefined {
  if (typeof value !== "string") return undefined;
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(value);
  const date = match ? new Date(Date.UTC(+match[1]!, +match[2]! - 1, +match[3]!, +match[4]!, +match[5]!, +match[6]!)) : /^\d{4}-\d{2}-\d{2}T/.test(value) ? new Date(value) : undefined;
  return date && !Number.isNaN(date.getTime()) && (!match || date.getUTCDate() === +match[3]!) ? date : undefined;
}
