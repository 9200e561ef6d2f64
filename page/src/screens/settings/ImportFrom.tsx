import { useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../frame/kit/dialog";
import { isNativeHost } from "../../native/native-host";
import { chooseFileNatively, importPlan, readChosenFile, type ChosenFile } from "./import-from";
import { ImportPreview } from "./ImportPreview";
import { errorText } from "./recovery";

const buttonClass = "border border-secondary px-3 py-2 text-xs font-black tracking-widest whitespace-nowrap text-secondary uppercase hover:bg-secondary/10 disabled:opacity-50";

/** "IMPORT_FROM": another tool's file, previewed, then merged into the data. */
export function ImportFrom({ className }: { className?: string }) {
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<ChosenFile>();
  const [events, setEvents] = useState(false);
  const [busy, setBusy] = useState(false);
  const native = isNativeHost();

  const show = (file: ChosenFile | undefined) => {
    setChosen(file);
    setEvents(false);
  };
  const start = async () => {
    show(undefined);
    if (!native) return setOpen(true);
    try {
      const file = await chooseFileNatively();
      if (!file) return;
      show(readChosenFile(file.name, file.contents));
    } catch (error) {
      show({ name: "The file", problem: `The file could not be read: ${errorText(error)}` });
    }
    setOpen(true);
  };
  const pick = async (file: File | undefined) => {
    if (!file) return show(undefined);
    try {
      show(readChosenFile(file.name, await file.text()));
    } catch (error) {
      show({ name: file.name, problem: `${file.name} could not be read: ${errorText(error)}` });
    }
  };
  const run = async () => {
    if (!chosen || !("read" in chosen)) return;
    setBusy(true);
    const written = await importPlan(chosen, { events });
    setBusy(false);
    if (written) setOpen(false);
  };

  return (
    <>
      <button type="button" className={`${buttonClass} ${className ?? ""}`} onClick={() => void start()}>IMPORT_FROM</button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-lg">
          <DialogTitle>Import from another tool</DialogTitle>
          <DialogDescription className="text-xs text-muted-foreground">
            Taskwarrior or Timewarrior JSON, todo.txt, iCalendar or a time tracker's CSV. It is added to your data; nothing is written before "Import".
          </DialogDescription>
          {!native && (
            <label className="flex flex-col gap-1 text-xs">
              Choose a file to import
              <input type="file" className="text-xs file:mr-2 file:border file:border-secondary file:bg-transparent file:px-2 file:py-1 file:text-secondary" onChange={(e) => void pick(e.target.files?.[0])} />
            </label>
          )}
          {chosen && "problem" in chosen && <p role="alert" className="text-xs break-words text-destructive">{chosen.problem}</p>}
          {chosen && "read" in chosen && <ImportPreview chosen={chosen} onChange={setChosen} events={events} onEvents={setEvents} />}
          <div className="flex justify-end gap-2">
            <button type="button" className="border border-border px-3 py-2 text-xs font-bold hover:bg-muted" onClick={() => setOpen(false)}>Cancel</button>
            <button type="button" className="border border-secondary bg-secondary px-3 py-2 text-xs font-bold text-secondary-foreground disabled:opacity-50" disabled={busy || !chosen || !("read" in chosen) || !chosen.read.plan} onClick={() => void run()}>
              Import
            </button>
          </div>
        </DialogContent>
      </Dialog>
    </>
  );
}
