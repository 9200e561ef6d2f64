import { describe, expect, it } from "vitest";
import { helpLines } from "./help";

const Z = "\x1b[0m";
const GY = "\x1b[90m";
const GR = "\x1b[32m";
const WH = "\x1b[37m";
const heading = (text: string) => `  \x1b[36m\x1b[1m${text}${Z}`;
/** A command row; `gap` counted by hand so that every description starts in column 44. */
const row = (command: string, gap: number, description: string) => `  ${command}${" ".repeat(gap)}${GY}${description}${Z}`;
const g = (text: string) => `${GR}${text}${Z}`;
const w = (text: string) => `${WH}${text}${Z}`;
const y = (text: string) => `${GY}${text}${Z}`;

describe("help", () => {
  it("prints the help text byte for byte", () => {
    expect(helpLines()).toEqual([
      "",
      `\x1b[36m\x1b[1m  Available Commands${Z}`,
      `  ${GY}${"─".repeat(58)}${Z}`,
      "",
      heading("Querying"),
      row(`${g("tasks")} ${y("[--status <s>] [--project <id>]")}`, 5, "List tasks"),
      row(g("projects"), 34, "List projects"),
      row(`${g("task")} ${w("<id>")}`, 33, "Show task details"),
      row(`${g("project")} ${w("<id>")}`, 30, "Show project details"),
      "",
      heading("Creating"),
      row(`${g("create task")} ${w('"<title>"')} ${y("[flags]")}`, 13, "Create a task"),
      `    ${GY}Flags: --project <id>  --priority <lvl>  --status <s>  --desc "<text>"${Z}`,
      row(`${g("create project")} ${w('"<name>"')} ${y("[flags]")}`, 11, "Create a project"),
      `    ${GY}Flags: --color <hex>  --type <t>  --desc "<text>"${Z}`,
      "",
      heading("Timer"),
      row(`${g("start")} ${w("<id>")}`, 32, "Start timer on task"),
      row(`${g("pause")} ${w("<id>")}`, 32, "Pause timer on task"),
      row(`${g("stop")} ${w("<id>")} ${y("[--done|--partial]")}`, 14, "Stop timer & set final status"),
      "",
      heading("Managing"),
      row(`${g("status")} ${w("<id> <new_status>")}`, 18, "Change task status"),
      row(`${g("delete")} ${w("task|project <id>")}`, 18, "Delete entity"),
      row(`${g("link")} ${w("<task_id>")} ${y("--project <id>")}`, 13, "Link task to project"),
      row(`${g("unlink")} ${w("<task_id>")}`, 26, "Unlink from project"),
      "",
      heading("System"),
      row(`${g("nav")} ${w("<path>")}`, 32, "Navigate (Tab for routes)"),
      row(g("clear"), 37, "Clear terminal"),
      row(g("help"), 38, "Show this help"),
      "",
      `  ${GY}Statuses:   ${WH}not_started${GY}, ${WH}in_progress${GY}, ${WH}paused${GY}, ${WH}blocked${GY}, ${WH}partial_done${GY}, ${WH}done${Z}`,
      `  ${GY}Priorities: ${WH}low${GY}, ${WH}medium${GY}, ${WH}high${GY}, ${WH}critical${Z}`,
      `  ${GY}Tab${Z} for autocomplete  ${GY}↑↓${Z} for history  ${GY}Esc${Z} to close`,
    ]);
  });
});
