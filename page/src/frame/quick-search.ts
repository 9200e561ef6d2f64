import type { Project, Stored, Task } from "../store/types";

export interface SearchResults {
  tasks: Stored<Task>[];
  projects: Stored<Project>[];
}

export const noResults: SearchResults = { tasks: [], projects: [] };

/** Records with their text lower-cased once, so a keystroke only compares. */
export interface SearchIndex<T> {
  records: readonly T[];
  lowered: readonly string[];
}

export function searchIndex<T>(records: readonly T[], text: (record: T) => string): SearchIndex<T> {
  return { records, lowered: records.map((r) => String(text(r)).toLowerCase()) };
}

/** The text, lower-cased but not trimmed, as a substring of titles (first 5) and names (first 3), in id order. */
export function quickSearch(text: string, tasks: SearchIndex<Stored<Task>>, projects: SearchIndex<Stored<Project>>): SearchResults {
  if (text.trim() === "") return noResults;
  const needle = text.toLowerCase();
  return { tasks: firstMatches(tasks, needle, 5), projects: firstMatches(projects, needle, 3) };
}

function firstMatches<T>({ records, lowered }: SearchIndex<T>, needle: string, limit: number): T[] {
  const found: T[] = [];
  // The live queries deliver records in id order already.
  for (let i = 0; i < records.length && found.length < limit; i++) if (lowered[i]!.includes(needle)) found.push(records[i]!);
  return found;
}
