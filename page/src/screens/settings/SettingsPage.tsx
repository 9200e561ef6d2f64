import { useEffect, useState } from "react";
import { useBlocker } from "react-router";
import { formatStatusLabel } from "../../engine/status";
import { Button } from "../../frame/kit/button";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "../../frame/kit/alert-dialog";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import { Switch } from "../../frame/kit/switch";
import { playClick, playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { logActivity } from "../../store/activity";
import { useSharedLive, valueOr } from "../../store/live";
import { addNotification } from "../../store/notifications";
import { liveTasks } from "../../store/queries";
import { settingDefaults, useSetting, type SettingKey, type Settings } from "../../store/settings";
import { taskStatuses } from "../../store/types";
import { DataSafety } from "./DataSafety";
import { confirmClear, confirmSeed } from "./maintenance";
import { Section } from "./Section";
import { NumberField } from "./NumberField";
import { SyncSection } from "./SyncSection";
import { TimeAwaySection } from "./TimeAwaySection";
import { commitSettings, editedSettingKeys, intervalFrom, pixelsFrom, portFrom, portProblem, previewCards, type EditedSettings, type PreviewCard } from "./settings-form";

/** An edited value: the stored one until the user changes it, and the stored one again whenever that changes. */
function useEdited<K extends SettingKey>(key: K): [Settings[K], (value: Settings[K]) => void, boolean] {
  const live = useSetting(key);
  const [value, setValue] = useState<Settings[K]>(live ?? settingDefaults[key]);
  const liveText = JSON.stringify(live);
  useEffect(() => {
    if (live !== undefined) setValue(live);
    // Compared by content: the settings table's live reads give new objects on every change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [liveText]);
  const changed = JSON.stringify(value) !== JSON.stringify(live ?? settingDefaults[key]);
  return [value, setValue, changed];
}

export function SettingsPage() {
  const edited = Object.fromEntries(editedSettingKeys.map((key) => [key, useEdited(key)])) as { [K in keyof EditedSettings]: [Settings[K], (v: Settings[K]) => void, boolean] };
  const values = Object.fromEntries(editedSettingKeys.map((key) => [key, edited[key][0]])) as EditedSettings;
  const unsaved = editedSettingKeys.some((key) => edited[key][2]);
  const problem = portProblem(values.serverPort);

  const commit = async () => {
    if (problem) return;
    try {
      await commitSettings(values);
    } catch (error) {
      toast.error(`Settings not saved: ${error instanceof Error ? error.message : String(error)}`);
      return;
    }
    playSuccessChime();
    toast.success("Configuration committed to core");
    void addNotification("Settings Saved", "Configuration committed to core", "success").catch(() => undefined);
    void logActivity("settings_saved", "Configuration committed to core", { entityType: "system" }).catch(() => undefined);
  };
  const reset = () => {
    for (const key of editedSettingKeys) (edited[key][1] as (v: unknown) => void)(settingDefaults[key]);
    playClick();
    toast.info("Settings reset to defaults — commit to apply");
  };

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-8 p-4 md:p-8">
      <header className="border-l-4 border-primary pl-4">
        <h1 className="text-4xl font-black tracking-tighter uppercase">
          ROVI ZUDU <span className="text-primary">CORE</span>
        </h1>
        <p className="text-[10px] tracking-widest text-muted-foreground uppercase">System Configuration / Visual Status Mapping</p>
      </header>
      <div className="grid grid-cols-1 gap-8 lg:grid-cols-12">
        <div className="flex flex-col gap-6 lg:col-span-7">
          <Section title="SYSTEM IDENTITY" accent="var(--secondary)">
            <TextField label="Operator_Name" value={values.operatorName} onChange={edited.operatorName[1]} />
            <TextField label="System_Designation" value={values.systemName} onChange={edited.systemName[1]} />
          </Section>
          <Section title="NOTIFICATION ENGINE" accent="var(--color-tertiary)">
            <div className="flex items-center justify-between gap-4">
              <div>
                <label htmlFor="browser-notifications" className="text-xs font-bold uppercase">Browser_Notifications</label>
                <p className="text-[10px] text-muted-foreground">Send system-level browser notifications while tasks are active</p>
              </div>
              <Switch id="browser-notifications" checked={values.browserNotificationsEnabled} onCheckedChange={edited.browserNotificationsEnabled[1]} />
            </div>
            <NumberField label="Reminder_Interval" unit="minutes" min={1} max={480} value={values.notificationInterval} onChange={(text) => edited.notificationInterval[1](intervalFrom(text))}
              hint="How often to send reminders during active sessions. Internal bell notifications are always sent regardless of the toggle above." />
          </Section>
          <TimeAwaySection threshold={values.idleThreshold} onSleep={values.onSleep} setThreshold={edited.idleThreshold[1]} setOnSleep={edited.onSleep[1]} />
          <Section title="SERVER CONFIG" accent="var(--secondary)">
            <NumberField label="HTTP/SSE_Port" min={1024} max={65535} value={values.serverPort} onChange={(text) => edited.serverPort[1](portFrom(text))} error={problem}
              hint="Port for the HTTP/SSE server. The companion server that Zandrel starts listens on it, and the live sync with it uses the same port. The companion restarts on the new port when saved." />
          </Section>
          <SyncSection />
          <Section title="STATUS COLOR CHANNELS" accent="var(--primary)">
            {taskStatuses.map((status) => {
              const color = values.statusColors[status];
              return (
                <div key={status} className="flex items-center gap-4">
                  <span aria-hidden className="size-10" style={{ background: color, boxShadow: color === "#484847" ? undefined : `0 0 10px ${color}33` }} />
                  <label htmlFor={`color-${status}`} className="flex-1 text-xs font-bold uppercase">{formatStatusLabel(status)}</label>
                  <span className="font-mono text-xs text-muted-foreground">HEX: {color.toUpperCase()}</span>
                  <input id={`color-${status}`} type="color" value={color} onChange={(e) => edited.statusColors[1]({ ...values.statusColors, [status]: e.target.value.toLowerCase() })} />
                </div>
              );
            })}
          </Section>
          <Section title="PHOTON EMISSION (GLOW)" accent="var(--secondary)">
            <label className="flex flex-col gap-2 text-xs font-bold uppercase">
              <span className="flex justify-between">Intensity Scale<span>{values.glowIntensity}%</span></span>
              <input type="range" className="accent-secondary" min={0} max={100} step={1} value={values.glowIntensity} onChange={(e) => edited.glowIntensity[1](Number(e.target.value))} />
            </label>
            <div className="grid grid-cols-2 gap-4">
              <NumberField label="Backdrop Blur" unit="px" value={values.backdropBlur} onChange={(text) => edited.backdropBlur[1](pixelsFrom(text))} />
              <NumberField label="Shadow Spread" unit="px" value={values.shadowSpread} onChange={(text) => edited.shadowSpread[1](pixelsFrom(text))} />
            </div>
          </Section>
          <DataSafety />
        </div>
        <div className="lg:col-span-5">
          <div className="sticky top-24 flex flex-col gap-6">
            <Preview values={values} />
            <div className="flex flex-col gap-2">
              <Button variant="secondary" disabled={problem !== undefined} onClick={() => void commit()} className="font-black tracking-widest">COMMIT TO CORE</Button>
              <Button variant="outline" onClick={reset} className="font-black tracking-widest">RESET TO DEFAULTS</Button>
            </div>
            <Section title="DEV_TOOLS" accent="var(--destructive)">
              <p className="text-[10px] text-muted-foreground">Populate database with sample projects, tasks, dependencies, and sessions for UI testing. This will clear all existing data.</p>
              <div className="grid grid-cols-2 gap-2">
                <Confirm trigger="SEED_DATABASE" title="Seed Database?" confirm="Confirm Seed" run={confirmSeed}
                  text="This will clear all existing tasks, projects, and sessions, then populate with sample data. This action cannot be undone." />
                <Confirm trigger="CLEAR_DATA" title="Clear All Data?" confirm="Confirm Clear" run={confirmClear}
                  text="This will permanently delete all tasks, projects, and sessions. Your settings will be preserved. This action cannot be undone." />
              </div>
              <p className="text-[10px] text-muted-foreground">Clear removes all tasks, projects, and sessions. Settings are preserved.</p>
            </Section>
          </div>
        </div>
      </div>
      <LeaveGuard unsaved={unsaved} />
    </div>
  );
}

/** Holds a navigation away while edits are not committed, and asks whether to drop them. */
function LeaveGuard({ unsaved }: { unsaved: boolean }) {
  const blocker = useBlocker(({ currentLocation, nextLocation }) => unsaved && currentLocation.pathname !== nextLocation.pathname);
  return (
    <AlertDialog open={blocker.state === "blocked"} onOpenChange={(open) => !open && blocker.reset?.()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Leave without saving?</AlertDialogTitle>
          <AlertDialogDescription>Your changes to the settings are not committed and will be lost.</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Stay</AlertDialogCancel>
          <AlertDialogAction onClick={() => blocker.proceed?.()}>Leave</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

function TextField({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  return (
    <label className="flex flex-col gap-1 text-xs font-bold uppercase">
      {label}
      <input value={value} onChange={(e) => onChange(e.target.value)} className="border border-input bg-transparent px-3 py-2 font-mono uppercase" />
    </label>
  );
}

function Preview({ values }: { values: EditedSettings }) {
  const tasks = valueOr(useSharedLive(liveTasks), []);
  const [index, setIndex] = useState(0);
  const { count, first, second } = previewCards(tasks, index, values.statusColors);
  useEffect(() => {
    if (count < 2) return;
    const timer = setInterval(() => setIndex((i) => i + 1), 60_000);
    return () => clearInterval(timer);
  }, [count]);
  return (
    <Section title="LIVE COMPONENT PREVIEW" accent="var(--color-tertiary)">
      {count >= 2 && (
        <Button variant="ghost" size="sm" onClick={() => setIndex((i) => i + 1)} className="w-fit">
          <Icon name="skip_next" size={16} /> Next
        </Button>
      )}
      <CurrentPreviewCard card={first} values={values} />
      {/* The card to come: a faded, inactive sample. */}
      <div className="opacity-60" inert>
        <NextPreviewCard card={second} values={values} />
      </div>
    </Section>
  );
}

function PreviewBadge({ card }: { card: PreviewCard }) {
  return (
    <span className="w-fit border px-2 py-0.5 text-[10px] font-bold uppercase" style={{ background: `${card.color}14`, color: readableText(card.color), borderColor: `${card.color}66` }}>
      {formatStatusLabel(card.status)}
    </span>
  );
}

function NextPreviewCard({ card, values }: { card: PreviewCard; values: EditedSettings }) {
  return (
    <div data-slot="preview-card" className="flex flex-col gap-3 border p-4" style={{ borderColor: card.color, boxShadow: `0 0 ${values.shadowSpread}px ${card.color}33` }}>
      <PreviewBadge card={card} />
      <span className="font-bold">{card.title}</span>
    </div>
  );
}

function CurrentPreviewCard({ card, values }: { card: PreviewCard; values: EditedSettings }) {
  return (
    <div data-slot="preview-card" className="flex flex-col gap-3 border border-l-4 p-4" style={{ borderColor: card.color, boxShadow: `0 0 ${values.shadowSpread}px ${card.color}4D`, backdropFilter: `blur(${values.backdropBlur}px)` }}>
      <PreviewBadge card={card} />
      <span className="font-bold">{card.title}</span>
      <div className="flex items-center gap-2 text-[10px] text-muted-foreground">
        <span className="border border-border px-1">JD</span>
        <span className="border border-border px-1">AM</span>
        <span className="h-px flex-1 bg-border" />
        Aug 24
      </div>
      <span className="flex items-center gap-2 text-[10px] uppercase" style={{ color: readableText(card.color) }}>
        <span aria-hidden className="size-2 pulse-soft" style={{ background: card.color }} />
        Kinetic Active
      </span>
    </div>
  );
}

function Confirm({ trigger, title, text, confirm, run }: { trigger: string; title: string; text: string; confirm: string; run: () => Promise<void> }) {
  return (
    <AlertDialog>
      <AlertDialogTrigger asChild>
        <button type="button" className="border border-destructive px-3 py-2 text-xs font-black tracking-widest text-destructive uppercase hover:bg-destructive/10">{trigger}</button>
      </AlertDialogTrigger>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription>{text}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction onClick={() => void run().catch((error: unknown) => toast.error(`${confirm} failed: ${error instanceof Error ? error.message : String(error)}`))}>{confirm}</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
