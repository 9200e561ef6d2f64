// The terminal's fixed vocabularies: command words, values, routes and flags, in the order they are
// listed and completed.
import { projectTypes, taskPriorities, taskStatuses } from "../store/types";

export const terminalCommands = [
  "tasks",
  "projects",
  "task",
  "project",
  "create",
  "start",
  "pause",
  "stop",
  "status",
  "delete",
  "link",
  "unlink",
  "clear",
  "help",
  "nav",
] as const;
export type TerminalCommand = (typeof terminalCommands)[number];

export const terminalStatuses = taskStatuses;
export const terminalPriorities = taskPriorities;
export const terminalProjectTypes = projectTypes;

/** The paths offered after `nav`. */
export const terminalRoutes = [
  "/dashboard",
  "/projects",
  "/projects/new",
  "/tasks/new",
  "/tasks/bulk",
  "/analytics",
  "/analytics/timeline",
  "/activity",
  "/dependencies",
  "/archive",
  "/settings",
] as const;

/** The flag names offered after "--". */
export const terminalFlags = ["project", "priority", "status", "desc", "color", "type", "done", "partial"] as const;

/** A new project's colour when `--color` is not given. */
export const terminalProjectColor = "#de8eff";
