import { useEffect, useState } from "react";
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
import { toast } from "../../frame/toast";
import type { BackupEntry } from "../../native/backups";
import { backupDate, countsSummary, errorText, markOffered, recoveryOffer } from "./recovery";

/**
 * Offers to restore the newest backup when the window starts with an empty database, until the
 * user answers; nothing is restored unasked.
 */
export function RecoveryOffer() {
  const [offer, setOffer] = useState<BackupEntry>();
  useEffect(() => {
    let current = true;
    recoveryOffer().then(
      (entry) => {
        if (current && entry) setOffer(entry);
      },
      (error: unknown) => console.error("The backups could not be looked at", error),
    );
    return () => {
      current = false;
    };
  }, []);

  const restore = async (entry: BackupEntry) => {
    const { checkBackup, replaceAndReload } = await import("./data-safety");
    const check = await checkBackup(entry);
    if (!check.ok) throw new Error(check.message);
    await replaceAndReload(check.data, "backup_restored", `Restored the backup of ${backupDate(entry)}`);
  };

  return (
    // Answered either way, the offer of this backup is not made again.
    <AlertDialog
      open={offer !== undefined}
      onOpenChange={(open) => {
        if (open || !offer) return;
        markOffered(offer);
        setOffer(undefined);
      }}
    >
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Restore your data?</AlertDialogTitle>
          <AlertDialogDescription>
            {offer && `Zandrel's database is empty, but the backup of ${backupDate(offer)} holds ${offer.counts ? countsSummary(offer.counts) : "data"}. Restore it now? You can also do it later from the settings.`}
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Not now</AlertDialogCancel>
          <AlertDialogAction onClick={() => offer && void restore(offer).catch((error: unknown) => toast.error(`Restore failed: ${errorText(error)}`))}>
            Restore backup
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
