// "EXPORT_ALL", "IMPORT" and "RESTORE_BACKUP", and the offer to restore after the database was
// lost. A replacement changes both sides in one transaction, after the data it replaces has been
// kept as a backup (in the native window); each action records its activity entry.
import { playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { discardKeptBackup, readBackup, writeBackup, type BackupEntry } from "../../native/backups";
import { isNativeHost } from "../../native/native-host";
import { saveTextFile } from "../../native/save-file";
import { replaceAllData } from "../../server-link/clearing";
import { logActivity } from "../../store/activity";
import { checkDataFile, type DataFileCheck } from "../../store/data-file-check";
import { countsOf, dataFileText, dataTables, holdsNoWork, readAllData, type DataRecords } from "../../store/data-file";
import { db } from "../../store/db";
import { exportFileName } from "../analytics/sessions-csv";
import { countsSummary, errorText } from "./recovery";

/** Saves every record as a data file where the user chooses; says nothing when the user cancels. */
export async function exportAll(): Promise<void> {
  try {
    const data = await readAllData();
    const summary = countsSummary(countsOf(data));
    const saved = await saveTextFile(exportFileName("all", "json"), dataFileText(data), "application/json");
    if (!saved) return;
    toast.success(`Exported ${summary} to ${saved}`);
    await logActivity("data_exported", `Exported all data to ${saved}`, { entityType: "system", detail: summary });
  } catch (error) {
    toast.error(`Export failed: ${errorText(error)}`);
  }
}

/** Checks a backup the host keeps, read by its name. */
export async function checkBackup(entry: BackupEntry): Promise<DataFileCheck> {
  return checkDataFile(await readBackup(entry.name));
}

/** In the native window, the data about to be replaced is kept as a backup first; answers its name. */
async function keepCurrentData(): Promise<string | undefined> {
  if (!isNativeHost()) return undefined;
  const current = await readAllData();
  return holdsNoWork(countsOf(current)) ? undefined : writeBackup(dataFileText(current));
}

/** Puts the records in place of all data, here and on the companion, in one transaction. */
export function replaceWithData(data: DataRecords): Promise<void> {
  return replaceAllData(
    async () => {
      for (const table of dataTables) if (data[table].length) await db.table(table).bulkAdd(data[table]);
    },
    [db.settings, db.notifications, db.activityLogs],
  );
}

/** Replaces all data with a checked file's, records how, and loads the window afresh. */
export async function replaceAndReload(data: DataRecords, action: "data_imported" | "backup_restored", title: string): Promise<void> {
  const kept = await keepCurrentData();
  try {
    await replaceWithData(data);
  } catch (error) {
    // Nothing was replaced, so the copy kept for it would only pile up.
    if (kept) await discardKeptBackup(kept).catch((failed: unknown) => console.error("The kept backup could not be removed", failed));
    throw error;
  }
  const summary = countsSummary(countsOf(data));
  playSuccessChime();
  toast.success(`${title}: ${summary}`);
  await logActivity(action, title, { entityType: "system", detail: summary });
  window.location.assign("/dashboard");
}

