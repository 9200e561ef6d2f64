import type { Project, Stored, Task } from "../store/types";

export interface SearchResults {
  tasks: Stored<Task>[];
  projects: Stored<Project>[];
}

export const noResults: SearchResults = { tasks: [], projects: [] };

/** The text, lower-cased but not trimmed, as a substring of titles (first 5) and names (first 3), in id order. */
export function quickSearch(text: string, tasks: readonly Stored<Task>[], projects: readonly Stored<Project>[]): SearchResults {
  if (text.trim() === "") return noResults;
  const needle = text.toLowerCase();
  return {
    tasks: firstMatches(tasks, (t) => t.title, needle, 5),
    projects: firstMatches(projects, (p) => p.name, needle, 3),
  };
}

function firstMatches<T extends { id: number }>(records: readonly T[], text: (r: T) => string, needle: string, limit: number): T[] {
  const found: T[] = [];
  // The live queries deliver records in id order already.
  for (const record of records) {
    if (text(record).toLowerCase().includes(needle)) {
      found.push(record);
      if (found.length === limit) break;
    }
  }
  return found;
}
