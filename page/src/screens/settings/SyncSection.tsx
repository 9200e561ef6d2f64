// "SYNC": the folder this machine shares with the user's other machines, this device's name, the
// devices seen there, and "Sync now". Changes go to the companion at once, not with the commit.
import { useRef, useState, type FormEvent } from "react";
import { chooseFolder } from "../../native/choose-folder";
import { isNativeHost } from "../../native/native-host";
import { errorText } from "./recovery";
import { Section } from "./Section";
import { deviceLabel, deviceNameProblem, whenText } from "./sync-folder";
import { useSyncFolder } from "./use-sync-folder";

const buttonClass = "border border-secondary px-3 py-2 text-xs font-black tracking-widest whitespace-nowrap text-secondary uppercase hover:bg-secondary/10 disabled:opacity-50";
const fieldClass = "min-w-0 flex-1 border border-input bg-transparent px-3 py-2 font-mono text-sm disabled:opacity-50";

export function SyncSection() {
  const sync = useSyncFolder();
  const { state } = sync;
  const native = isNativeHost();
  const [typedFolder, setTypedFolder] = useState("");
  const [typedName, setTypedName] = useState<string>();
  const [chooserProblem, setChooserProblem] = useState<string>();
  // Controls stay enabled during a request (a disabled control drops the keyboard's focus); a
  // second action while one runs is ignored.
  const off = sync.reachable === false || state === undefined;
  const folderControl = useRef<HTMLButtonElement & HTMLInputElement>(null);
  const name = typedName ?? state?.device.name ?? "";
  const nameProblem = typedName === undefined ? undefined : deviceNameProblem(typedName);
  const problem = chooserProblem ?? sync.refusal ?? state?.error ?? undefined;

  const choose = async () => {
    setChooserProblem(undefined);
    try {
      const folder = await chooseFolder(state?.folder ?? undefined);
      if (folder) await sync.change({ folder });
    } catch (error) {
      setChooserProblem(`The folder chooser failed: ${errorText(error)}`);
    }
  };
  const joinTyped = async (event: FormEvent) => {
    event.preventDefault();
    const folder = typedFolder.trim();
    if (folder && (await sync.change({ folder }))) setTypedFolder("");
  };
  const leave = async () => {
    // The button goes with the folder: the keyboard's focus moves to where a folder is set again.
    if (await sync.change({ folder: null })) folderControl.current?.focus();
  };
  const rename = async (event: FormEvent) => {
    event.preventDefault();
    if (typedName === undefined || nameProblem) return;
    if (await sync.change({ deviceName: typedName.trim() })) setTypedName(undefined);
  };

  return (
    <Section title="SYNC" accent="var(--color-tertiary)">
      <p className="text-[10px] text-muted-foreground">
        Use the same data on your other machines through one folder that Syncthing, a cloud folder client or any other file sync carries between them. Changes here apply at once.
      </p>
      {sync.reachable === false && <p className="text-xs text-destructive">The companion server is not reachable, so sync cannot be set up now.</p>}

      <div className="flex flex-col gap-2">
        <span className="text-xs font-bold uppercase">Sync folder</span>
        <p data-slot="sync-folder" className="font-mono text-sm break-all">{state?.folder ?? "Off: the data stays on this machine only."}</p>
        <div className="flex flex-wrap gap-2">
          {native ? (
            <button ref={folderControl} type="button" className={buttonClass} disabled={off} onClick={() => void choose()}>Choose…</button>
          ) : (
            <form className="flex flex-1 flex-wrap gap-2" onSubmit={(event) => void joinTyped(event)}>
              <label htmlFor="sync-folder-path" className="sr-only">Folder path</label>
              <input ref={folderControl} id="sync-folder-path" value={typedFolder} onChange={(e) => setTypedFolder(e.target.value)} disabled={off} placeholder="/home/me/Sync" className={fieldClass} />
              <button type="submit" className={buttonClass} disabled={off}>Use folder</button>
            </form>
          )}
          {state?.folder && (
            <button type="button" className={buttonClass} disabled={off} onClick={() => void leave()}>Stop syncing</button>
          )}
        </div>
        <p className="text-[10px] text-muted-foreground">
          {native ? "Choose the folder the other machines share." : "Type the path of the folder the other machines share, as this machine sees it."} Stopping leaves the folder; the data on this machine stays.
        </p>
      </div>

      <form className="flex flex-col gap-1" onSubmit={(event) => void rename(event)}>
        <label htmlFor="sync-device-name" className="text-xs font-bold uppercase">This device</label>
        <div className="flex flex-wrap gap-2">
          <input id="sync-device-name" value={name} maxLength={100} onChange={(e) => setTypedName(e.target.value)} disabled={off}
            aria-invalid={nameProblem !== undefined} aria-describedby={nameProblem ? "sync-device-name-problem" : undefined} className={`${fieldClass} aria-invalid:border-destructive`} />
          <button type="submit" className={buttonClass} disabled={off || typedName === undefined || nameProblem !== undefined}>Rename</button>
        </div>
        {nameProblem && <p id="sync-device-name-problem" className="text-[10px] text-destructive">{nameProblem}</p>}
      </form>

      {state?.folder && (
        <div className="flex flex-col gap-1">
          <h3 id="sync-devices" className="text-xs font-bold uppercase">Other devices</h3>
          {state.devices.length === 0 ? (
            <p className="text-xs text-muted-foreground">None seen in the folder yet.</p>
          ) : (
            <ul aria-labelledby="sync-devices" className="flex flex-col gap-1">
              {state.devices.map((device) => (
                <li key={device.id} className="flex flex-wrap justify-between gap-2 border border-border px-3 py-2 text-xs">
                  <span className="font-bold">{deviceLabel(device)}</span>
                  <span className="text-muted-foreground">Last change: {whenText(device.lastChange)}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}

      <div className="flex flex-wrap items-center gap-4">
        <button type="button" className={buttonClass} disabled={off || !state?.folder} onClick={() => void sync.syncNow()}>Sync now</button>
        <span className="text-xs text-muted-foreground" data-slot="last-sync">Last sync: {whenText(state?.lastSync ?? null)}</span>
      </div>
      {problem && <p role="alert" className="text-xs break-words text-destructive">{problem}</p>}
    </Section>
  );
}
