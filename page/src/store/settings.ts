import { liveQuery, type Observable } from "dexie";
import { useObservable } from "dexie-react-hooks";
import { db } from "./db";
import type { TaskStatus } from "./types";

export const defaultStatusColors: Record<TaskStatus, string> = {
  not_started: "#484847",
  in_progress: "#00fbfb",
  paused: "#de8eff",
  blocked: "#ff6e84",
  partial_done: "#b90afc",
  done: "#69fd5d",
};

export type TimerBarDisplayMode = "carousel" | "expanded";

/** Every setting key with the value the system behaves by until the user saves one. */
export const settingDefaults = {
  timerBarDisplayMode: "carousel" as TimerBarDisplayMode,
  notificationInterval: 30,
  browserNotificationsEnabled: true,
  statusColors: defaultStatusColors,
  glowIntensity: 84,
  backdropBlur: 24,
  shadowSpread: 12,
  operatorName: "Operator-01",
  systemName: "ZANDREL_OS",
  terminalHistory: [] as string[],
  serverPort: 3456,
};

export type Settings = typeof settingDefaults;
export type SettingKey = keyof Settings;

/** The first record of a key: the one with the lowest id. */
function firstRecord(key: string) {
  return db.settings.where("key").equals(key).first();
}

function isSettingKey(key: string): key is SettingKey {
  return Object.hasOwn(settingDefaults, key);
}

/** The stored value of a key, or its default when nothing (or null) is stored. */
export async function storedSetting<K extends SettingKey>(key: K): Promise<Settings[K]>;
export async function storedSetting(key: string): Promise<unknown>;
export async function storedSetting(key: string): Promise<unknown> {
  const value = (await firstRecord(key))?.value;
  if (value !== null && value !== undefined) return value;
  return isSettingKey(key) ? settingDefaults[key] : undefined;
}

/** A live read of a setting: emits again whenever the settings table changes. */
export function readSetting<K extends SettingKey>(key: K): Observable<Settings[K]>;
export function readSetting(key: string): Observable<unknown>;
export function readSetting(key: string): Observable<unknown> {
  return liveQuery(() => storedSetting(key));
}

/**
 * `readSetting` for components: undefined until the stored value (or the default, when nothing is
 * stored) has been read, so that nothing acts on a default the user has already changed.
 */
export function useSetting<K extends SettingKey>(key: K): Settings[K] | undefined {
  return useObservable(() => readSetting(key), [key]);
}

/** Stores a value under the first record of its key, adding the record when there is none. */
export async function writeSetting<K extends SettingKey>(key: K, value: Settings[K]): Promise<void>;
export async function writeSetting(key: string, value: unknown): Promise<void>;
export async function writeSetting(key: string, value: unknown): Promise<void> {
  const existing = await firstRecord(key);
  if (existing) await db.settings.update(existing.id, { value });
  else await db.settings.add({ key, value });
}
