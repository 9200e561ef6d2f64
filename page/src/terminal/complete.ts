// Tab completion of the line buffer.
import { paint } from "./ansi";
import { terminalCommands, terminalFlags, terminalPriorities, terminalProjectTypes, terminalRoutes, terminalStatuses } from "./vocabulary";

interface Rule {
  applies(words: readonly string[]): boolean;
  candidates: readonly string[];
  /** Matching is against the last word lower-cased (else as typed). */
  lowerCase: boolean;
  /** What replaces the last word when one candidate matches. */
  completion(candidate: string): string;
  /** Whether several matches are listed (else the next rule is tried). */
  lists: boolean;
}

const withSpace = (candidate: string) => `${candidate} `;
const before = (words: readonly string[]) => words[words.length - 2];

const rules: readonly Rule[] = [
  { applies: (w) => w.length === 1, candidates: terminalCommands, lowerCase: true, completion: withSpace, lists: true },
  { applies: (w) => w.length === 2 && w[0] === "nav", candidates: terminalRoutes, lowerCase: true, completion: (c) => c, lists: true },
  { applies: (w) => w.length === 2 && w[0] === "create", candidates: ["task", "project"], lowerCase: true, completion: withSpace, lists: false },
  { applies: (w) => w.length === 2 && w[0] === "delete", candidates: ["task", "project"], lowerCase: true, completion: withSpace, lists: false },
  { applies: (w) => w.length >= 2 && before(w) === "--status", candidates: terminalStatuses, lowerCase: true, completion: withSpace, lists: true },
  { applies: (w) => w.length >= 2 && before(w) === "--priority", candidates: terminalPriorities, lowerCase: true, completion: withSpace, lists: false },
  { applies: (w) => w.length >= 2 && before(w) === "--type", candidates: terminalProjectTypes, lowerCase: true, completion: withSpace, lists: false },
  { applies: (w) => w.length === 3 && w[0] === "status", candidates: terminalStatuses, lowerCase: true, completion: withSpace, lists: true },
];

/**
 * The buffer after Tab: the new buffer, or undefined when it stays as it is. Several candidates are
 * listed through `writeLine` (an empty line, then one gray line).
 */
export function completeTerminalInput(buffer: string, writeLine: (text: string) => void): string | undefined {
  const words = buffer.split(/\s+/);
  const last = words[words.length - 1]!;
  const head = buffer.slice(0, buffer.length - last.length);
  const list = (candidates: readonly string[]) => {
    writeLine("");
    writeLine(paint(candidates.join("  "), "gray"));
  };
  for (const rule of rules) {
    if (!rule.applies(words)) continue;
    const prefix = rule.lowerCase ? last.toLowerCase() : last;
    const matches = rule.candidates.filter((candidate) => candidate.startsWith(prefix));
    if (matches.length === 1) return head + rule.completion(matches[0]!);
    if (matches.length > 1 && rule.lists) {
      list(matches);
      return undefined;
    }
  }
  if (last.startsWith("--")) {
    const matches = terminalFlags.filter((flag) => flag.startsWith(last.slice(2)));
    if (matches.length === 1) return `${head}--${matches[0]} `;
    if (matches.length > 1) list(matches.map((flag) => `--${flag}`));
  }
  return undefined;
}
