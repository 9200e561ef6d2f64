// The help text: its sections and rows as a table.
import { ansiStyles, paint, type AnsiStyle } from "./ansi";
import { terminalPriorities, terminalStatuses } from "./vocabulary";

type Piece = readonly [text: string, style: AnsiStyle];
interface HelpRow {
  command: string;
  args?: readonly Piece[];
  description: string;
  /** A gray line of flags under the row. */
  flags?: string;
}

const helpSections: readonly { title: string; rows: readonly HelpRow[] }[] = [
  {
    title: "Querying",
    rows: [
      { command: "tasks", args: [["[--status <s>] [--project <id>]", "gray"]], description: "List tasks" },
      { command: "projects", description: "List projects" },
      { command: "task", args: [["<id>", "white"]], description: "Show task details" },
      { command: "project", args: [["<id>", "white"]], description: "Show project details" },
    ],
  },
  {
    title: "Creating",
    rows: [
      {
        command: "create task",
        args: [
          ['"<title>"', "white"],
          ["[flags]", "gray"],
        ],
        description: "Create a task",
        flags: 'Flags: --project <id>  --priority <lvl>  --status <s>  --desc "<text>"',
      },
      {
        command: "create project",
        args: [
          ['"<name>"', "white"],
          ["[flags]", "gray"],
        ],
        description: "Create a project",
        flags: 'Flags: --color <hex>  --type <t>  --desc "<text>"',
      },
    ],
  },
  {
    title: "Timer",
    rows: [
      { command: "start", args: [["<id>", "white"]], description: "Start timer on task" },
      { command: "pause", args: [["<id>", "white"]], description: "Pause timer on task" },
      {
        command: "stop",
        args: [
          ["<id>", "white"],
          ["[--done|--partial]", "gray"],
        ],
        description: "Stop timer & set final status",
      },
    ],
  },
  {
    title: "Managing",
    rows: [
      { command: "status", args: [["<id> <new_status>", "white"]], description: "Change task status" },
      { command: "delete", args: [["task|project <id>", "white"]], description: "Delete entity" },
      {
        command: "link",
        args: [
          ["<task_id>", "white"],
          ["--project <id>", "gray"],
        ],
        description: "Link task to project",
      },
      { command: "unlink", args: [["<task_id>", "white"]], description: "Unlink from project" },
    ],
  },
  {
    title: "System",
    rows: [
      { command: "nav", args: [["<path>", "white"]], description: "Navigate (Tab for routes)" },
      { command: "clear", description: "Clear terminal" },
      { command: "help", description: "Show this help" },
    ],
  },
];

/** The column where every description begins, counted from the end of the two leading spaces. */
const commandWidth = 42;

function helpRow({ command, args = [], description }: HelpRow): string {
  const pieces: Piece[] = [[command, "green"], ...args];
  const visible = pieces.map(([text]) => text).join(" ").length;
  const coloured = pieces.map(([text, style]) => paint(text, style)).join(" ");
  return `  ${coloured}${" ".repeat(Math.max(1, commandWidth - visible))}${paint(description, "gray")}`;
}

/** Values in white, separated by gray commas. */
const valueList = (label: string, values: readonly string[]) =>
  `  ${ansiStyles.gray}${label}${ansiStyles.white}${values.join(`${ansiStyles.gray}, ${ansiStyles.white}`)}${ansiStyles.reset}`;

export function helpLines(): string[] {
  const lines = ["", paint("  Available Commands", "cyan", "bold"), `  ${paint("─".repeat(58), "gray")}`];
  for (const { title, rows } of helpSections) {
    lines.push("", `  ${paint(title, "cyan", "bold")}`);
    for (const row of rows) {
      lines.push(helpRow(row));
      if (row.flags) lines.push(`    ${paint(row.flags, "gray")}`);
    }
  }
  lines.push(
    "",
    valueList("Statuses:   ", terminalStatuses),
    valueList("Priorities: ", terminalPriorities),
    `  ${paint("Tab", "gray")} for autocomplete  ${paint("↑↓", "gray")} for history  ${paint("Esc", "gray")} to close`,
  );
  return lines;
}
