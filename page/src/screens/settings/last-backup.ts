// The newest backup the host keeps, for "Last backup:" on the data safety panel; read again when
// the host says it has written another.
import { useEffect, useState } from "react";
import { listBackups, onBackupEvent, type BackupEntry } from "../../native/backups";

/** The last backup written; null when there is none; undefined while it is read (or it could not be). */
export function useLastBackup(): BackupEntry | null | undefined {
  const [last, setLast] = useState<BackupEntry | null>();
  useEffect(() => {
    let current = true;
    const read = () =>
      listBackups().then(
        ([newest]) => current && setLast(newest ?? null),
        () => current && setLast(undefined),
      );
    void read();
    const stop = onBackupEvent((event) => event.event === "written" && void read());
    return () => {
      current = false;
      stop();
    };
  }, []);
  return last;
}
