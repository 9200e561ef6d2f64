// "IMPORT_FROM" and "EXPORT_ICS": reading another tool's file into a plan, writing it, and saving
// the calendar. The screens stay in ImportFrom.tsx, ImportPreview.tsx and ExportIcs.tsx.
import { playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { readImportFile, type ReadFile } from "../../import/detect";
import { calendarText } from "../../import/ics-export";
import { ImportFileError } from "../../import/plan";
import { outcomeSummary, writeImport, type ImportOptions } from "../../import/write-import";
import { invoke } from "../../native/bridge";
import { saveTextFile } from "../../native/save-file";
import { logActivity } from "../../store/activity";
import { db } from "../../store/db";
import { exportFileName } from "../analytics/sessions-csv";
import { errorText } from "./recovery";

/** A file read for the preview, or why it cannot be imported ("tasks.json: line 3: …"). */
export type ChosenFile = { name: string; read: ReadFile } | { name: string; problem: string };

export function readChosenFile(name: string, contents: string): ChosenFile {
  try {
    return { name, read: readImportFile(contents) };
  } catch (error) {
    if (error instanceof ImportFileError) return { name, problem: `${name}: ${error.message}` };
    return { name, problem: `${name}: ${errorText(error)}` };
  }
}

/** The desktop's file chooser, offering the formats another tool writes; nothing when cancelled. */
export async function chooseFileNatively(): Promise<{ name: string; contents: string } | undefined> {
  return (await invoke<{ name: string; contents: string } | null>("plugin:file|open_text", { kind: "other-tools" })) ?? undefined;
}

/** Writes the plan; answers whether it was written (a failure is told in a toast, and nothing changed). */
export async function importPlan(chosen: { name: string; read: ReadFile }, options: ImportOptions): Promise<boolean> {
  const plan = chosen.read.plan;
  if (!plan) return false;
  try {
    const outcome = await writeImport(plan, options, chosen.name);
    playSuccessChime();
    toast.success(`Imported ${chosen.name}: ${outcomeSummary(outcome)}`);
    return true;
  } catch (error) {
    toast.error(`Import failed: ${errorText(error)}`);
    return false;
  }
}

/** Saves every task (and, when asked, every closed session) as one calendar. */
export async function exportCalendar(includeSessions: boolean): Promise<void> {
  try {
    const data = await db.transaction("r", [db.tasks, db.projects, db.sessions], async () => ({
      tasks: await db.tasks.toArray(),
      projects: await db.projects.toArray(),
      sessions: includeSessions ? await db.sessions.toArray() : [],
    }));
    const saved = await saveTextFile(exportFileName("tasks", "ics"), calendarText(data as Parameters<typeof calendarText>[0], includeSessions), "text/calendar");
    if (!saved) return;
    const what = `${data.tasks.length} ${data.tasks.length === 1 ? "task" : "tasks"}${includeSessions ? " with their time entries" : ""}`;
    toast.success(`Exported ${what} to ${saved}`);
    await logActivity("data_exported", `Exported a calendar to ${saved}`, { entityType: "system", detail: what });
  } catch (error) {
    toast.error(`Export failed: ${errorText(error)}`);
  }
}
