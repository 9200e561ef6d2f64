// "Export Raw Data": the sessions as CSV, or every task, project and session as JSON in the form
// of the companion's snapshot. The records are read in one transaction at the moment of export.
import { toast } from "../../frame/toast";
import { saveTextFile } from "../../native/save-file";
import { db } from "../../store/db";
import type { Project, Session, Stored, Task } from "../../store/types";
import { snapshotOf } from "../../server-link/snapshot-form";
import { exportFileName, sessionsCsv } from "./sessions-csv";

export type ExportFormat = "csv" | "json";

async function readRecords() {
  return db.transaction("r", db.tasks, db.projects, db.sessions, async () => ({
    tasks: (await db.tasks.toArray()) as Stored<Task>[],
    projects: (await db.projects.toArray()) as Stored<Project>[],
    sessions: (await db.sessions.toArray()) as Stored<Session>[],
  }));
}

const count = (n: number, what: string) => `${n.toLocaleString("en-US")} ${what}${n === 1 ? "" : "s"}`;

/** Writes the export and tells how it went; nothing is said when the user cancels the chooser. */
export async function exportRawData(format: ExportFormat): Promise<void> {
  try {
    const { tasks, projects, sessions } = await readRecords();
    const [fileName, contents, type, summary] =
      format === "csv"
        ? [exportFileName("sessions", "csv"), await sessionsCsv(sessions, tasks, projects), "text/csv", count(sessions.length, "session")]
        : [
            exportFileName("data", "json"),
            JSON.stringify(snapshotOf(tasks, projects, sessions), null, 2),
            "application/json",
            `${count(tasks.length, "task")}, ${count(projects.length, "project")} and ${count(sessions.length, "session")}`,
          ];
    const saved = await saveTextFile(fileName, contents, type);
    if (saved) toast.success(`Exported ${summary} to ${saved}`);
  } catch (error) {
    toast.error(`Export failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}
