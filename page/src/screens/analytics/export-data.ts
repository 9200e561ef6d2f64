// "Export Raw Data": the sessions as CSV, or every task, project and session as JSON in the form
// of the companion's snapshot. The records are read in one transaction at the moment of export.
import { toast } from "../../frame/toast";
import { saveTextFile } from "../../native/save-file";
import { db } from "../../store/db";
import type { Project, Session, Stored, Task } from "../../store/types";
import { snapshotOf } from "../../server-link/snapshot-form";
import { exportFileName, sessionsCsv } from "./sessions-csv";

export type ExportFormat = "csv" | "json";

/** Sessions read per request: each part is turned into records in a task of its own, so years of sessions never hold up the window at once. */
const sessionsPerRead = 10_000;

async function readRecords() {
  return db.transaction("r", db.tasks, db.projects, db.sessions, async () => {
    const sessions: Stored<Session>[] = [];
    for (let after = -Infinity; ; ) {
      const part = (await db.sessions.where(":id").above(after).limit(sessionsPerRead).toArray()) as Stored<Session>[];
      for (const session of part) sessions.push(session);
      if (part.length < sessionsPerRead) break;
      after = part[part.length - 1]!.id;
    }
    return { tasks: (await db.tasks.toArray()) as Stored<Task>[], projects: (await db.projects.toArray()) as Stored<Project>[], sessions };
  });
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
            JSON.stringify(snapshotOf(tasks, projects, sessions)),
            "application/json",
            `${count(tasks.length, "task")}, ${count(projects.length, "project")} and ${count(sessions.length, "session")}`,
          ];
    const saved = await saveTextFile(fileName, contents, type);
    if (saved) toast.success(`Exported ${summary} to ${saved}`);
  } catch (error) {
    toast.error(`Export failed: ${error instanceof Error ? error.message : String(error)}`);
  }
}
