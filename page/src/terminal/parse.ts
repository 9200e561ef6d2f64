// Reading a command line: the one quoted text, the words, the flags, ids and project references.
import type { Id, Project, Stored } from "../store/types";

/** The first double-quoted piece of the line, and the line without it. */
export function extractQuotedText(line: string): { quoted: string; rest: string } {
  const match = /"([^"]*)"/.exec(line);
  if (!match) return { quoted: "", rest: line };
  return { quoted: match[1]!, rest: (line.slice(0, match.index) + line.slice(match.index + match[0].length)).trim() };
}

/** Flags by name; a flag without a following value word has the value "true". The last of a repeated flag wins. */
export function parseFlags(args: readonly string[]): Map<string, string> {
  const flags = new Map<string, string>();
  for (let i = 0; i < args.length; i++) {
    const word = args[i]!;
    if (!word.startsWith("--")) continue;
    const next = args[i + 1];
    if (next !== undefined && !next.startsWith("--")) {
      flags.set(word.slice(2), next);
      i++;
    } else {
      flags.set(word.slice(2), "true");
    }
  }
  return flags;
}

/** A record id as typed: decimal digits naming a safe integer above 0; anything else is no id. */
export function readId(word: string | undefined): Id | undefined {
  if (word === undefined || !/^\d+$/.test(word)) return undefined;
  const id = Number(word);
  return Number.isSafeInteger(id) && id > 0 ? id : undefined;
}

/** The first project, in id order, whose id or lower-cased name is the reference. */
export function resolveProject(reference: string, projects: readonly Stored<Project>[]): Stored<Project> | undefined {
  const lower = reference.toLowerCase();
  return projects.find((project) => String(project.id) === reference || project.name.toLowerCase() === lower);
}

/** The command word (lower-cased), its arguments (case kept), the quoted text and the flags. */
export function readLine(line: string) {
  const { quoted, rest } = extractQuotedText(line);
  const words = rest.split(/\s+/).filter((word) => word !== "");
  const args = words.slice(1);
  return { command: (words[0] ?? "").toLowerCase(), args, quoted, flags: parseFlags(args) };
}
