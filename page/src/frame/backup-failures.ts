// A daily backup that failed (a full disk, a file size limit, a page that did not answer in time)
// is told in the window, not only on the program's standard error: a toast and an activity entry.
import { useEffect } from "react";
import { onBackupEvent, type BackupEvent } from "../native/backups";
import { logActivity } from "../store/activity";
import { toast } from "./toast";

async function reportBackupEvent(event: BackupEvent): Promise<void> {
  if (event.event !== "failed") return;
  toast.error(`Backup failed: ${event.reason}`);
  await logActivity("backup_failed", "Automatic backup failed", { entityType: "system", detail: event.reason });
}

/** Reports the host's failed backups for as long as the frame is shown. */
export function useBackupFailures(): void {
  useEffect(() => onBackupEvent((event) => void reportBackupEvent(event).catch((error: unknown) => console.error("The failed backup could not be logged", error))), []);
}
