import { useState } from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../frame/kit/alert-dialog";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../frame/kit/dialog";
import { toast } from "../../frame/toast";
import { listBackups, openTextFile, type BackupEntry } from "../../native/backups";
import { isNativeHost } from "../../native/native-host";
import { checkDataFile, type DataFileCheck } from "../../store/data-file-check";
import type { DataRecords } from "../../store/data-file";
import { checkBackup, exportAll, replaceAndReload } from "./data-safety";
import { useLastBackup } from "./last-backup";
import { backupDate, countsSummary, errorText } from "./recovery";
import { ExportIcs } from "./ExportIcs";
import { ImportFrom } from "./ImportFrom";
import { Section } from "./Section";

/** A replacement waiting for the user's confirmation. */
interface Pending {
  title: string;
  text: string;
  confirm: string;
  data: DataRecords;
  action: "data_imported" | "backup_restored";
  activity: string;
}

const buttonClass = "flex-1 border border-secondary px-3 py-2 text-xs font-black tracking-widest whitespace-nowrap text-secondary uppercase hover:bg-secondary/10 disabled:opacity-50";

export function DataSafety() {
  const [problem, setProblem] = useState<string>();
  const [pending, setPending] = useState<Pending>();
  const [backups, setBackups] = useState<BackupEntry[] | "loading">();
  const native = isNativeHost();
  const lastBackup = useLastBackup();
  const replaces = `They will replace all data, here and on the companion server.${native ? " The data you have now is kept as a backup first." : ""}`;

  /** A checked file waits for confirmation; a file with a problem changes nothing and says why. */
  const offer = (source: string, check: DataFileCheck, pendingOf: (summary: string) => Omit<Pending, "data">) => {
    if (!check.ok) return setProblem(`${source}: ${check.message}`);
    setPending({ ...pendingOf(countsSummary(check.counts)), data: check.data });
  };

  const importFile = async () => {
    setProblem(undefined);
    try {
      const file = await openTextFile();
      if (!file) return;
      offer(file.name, checkDataFile(file.contents), (summary) => ({
        title: "Import data?",
        text: `${file.name} holds ${summary}. ${replaces}`,
        confirm: "Confirm Import",
        action: "data_imported",
        activity: `Imported ${file.name}`,
      }));
    } catch (error) {
      setProblem(`Import failed: ${errorText(error)}`);
    }
  };

  const showBackups = async () => {
    setProblem(undefined);
    setBackups("loading");
    try {
      setBackups(await listBackups());
    } catch (error) {
      setBackups(undefined);
      setProblem(`The backups could not be listed: ${errorText(error)}`);
    }
  };

  const chooseBackup = async (entry: BackupEntry) => {
    setBackups(undefined);
    const date = backupDate(entry);
    try {
      offer(`The backup of ${date}`, await checkBackup(entry), (summary) => ({
        title: "Restore this backup?",
        text: `The backup of ${date} holds ${summary}. ${replaces}`,
        confirm: "Confirm Restore",
        action: "backup_restored",
        activity: `Restored the backup of ${date}`,
      }));
    } catch (error) {
      setProblem(`The backup of ${date} could not be read: ${errorText(error)}`);
    }
  };

  const replace = (chosen: Pending) =>
    void replaceAndReload(chosen.data, chosen.action, chosen.activity).catch((error: unknown) => toast.error(`${chosen.confirm} failed: ${errorText(error)}`));

  return (
    <Section title="DATA_SAFETY" accent="var(--secondary)">
      <p className="text-[10px] text-muted-foreground">
        Save all data to a file, or replace it with a file or an automatic backup. Bring in another tool's tasks and time, or save them as a calendar. {native ? "Backups are taken when Zandrel ends and once a day." : "Backups are kept by the desktop program."}
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={buttonClass} onClick={() => void exportAll()}>EXPORT_ALL</button>
        <button type="button" className={buttonClass} onClick={() => void importFile()}>IMPORT</button>
        <button type="button" className={buttonClass} disabled={!native} onClick={() => void showBackups()}>RESTORE_BACKUP</button>
      </div>
      <div className="flex flex-wrap gap-2">
        <ImportFrom className="flex-1" />
        <ExportIcs />
      </div>
      {native && lastBackup !== undefined && (
        <p className="text-[10px] text-muted-foreground" data-slot="last-backup">
          Last backup: {lastBackup ? backupDate(lastBackup) : "none yet"}
        </p>
      )}
      {problem && <p role="alert" className="text-xs break-words text-destructive">{problem}</p>}

      <Dialog open={backups !== undefined} onOpenChange={(open) => !open && setBackups(undefined)}>
        <DialogContent className="sm:max-w-lg">
          <DialogTitle>Restore a backup</DialogTitle>
          <DialogDescription className="text-xs text-muted-foreground">Choose a backup to see what it holds before anything is replaced.</DialogDescription>
          {backups === "loading" ? (
            <p className="text-xs" role="status">Reading the backups…</p>
          ) : backups?.length === 0 ? (
            <p className="text-xs">No backups yet: the first is taken when Zandrel ends.</p>
          ) : (
            <ul aria-label="Backups" className="flex max-h-80 flex-col gap-1 overflow-y-auto">
              {backups?.map((entry) => (
                <li key={entry.name}>
                  <button type="button" onClick={() => void chooseBackup(entry)} className="flex w-full flex-col items-start border border-border px-3 py-2 text-left hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/50">
                    <span className="text-sm font-bold">
                      {backupDate(entry)}
                      {entry.kept && <span className="ml-2 text-[10px] font-normal text-muted-foreground uppercase">kept</span>}
                    </span>
                    <span className="text-xs text-muted-foreground">{entry.counts ? countsSummary(entry.counts) : "contents unknown"}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </DialogContent>
      </Dialog>

      <AlertDialog open={pending !== undefined} onOpenChange={(open) => !open && setPending(undefined)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{pending?.title}</AlertDialogTitle>
            <AlertDialogDescription>{pending?.text}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction onClick={() => pending && replace(pending)}>{pending?.confirm}</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </Section>
  );
}
