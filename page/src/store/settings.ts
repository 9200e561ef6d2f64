import { liveQuery, type Observable } from "dexie";
import { useObservable } from "dexie-react-hooks";
import { db } from "./db";
import { taskStatuses, type TaskStatus } from "./types";

export const defaultStatusColors: Record<TaskStatus, string> = {
  not_started: "#484847",
  in_progress: "#00fbfb",
  paused: "#de8eff",
  blocked: "#ff6e84",
  partial_done: "#b90afc",
  done: "#69fd5d",
};

export type TimerBarDisplayMode = "carousel" | "expanded";
/** What a sleep of the machine does to running timers. */
export const onSleepChoices = ["ask", "stop timers", "keep running"] as const;
export type OnSleep = (typeof onSleepChoices)[number];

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
  idleThreshold: 10,
  onSleep: "ask" as OnSleep,
};

export type Settings = typeof settingDefaults;
export type SettingKey = keyof Settings;

/** What a setting may hold. The companion keeps a copy of this table (settings_rules.cpp). */
export type SettingRule =
  | { type: "text" }
  | { type: "flag" }
  | { type: "number"; whole?: boolean; min?: number; max?: number }
  | { type: "choice"; values: readonly string[] }
  | { type: "texts"; most: number }
  | { type: "colours"; keys: readonly string[] };

/**
 * Each setting's type and range: wide enough for every value the settings screen, the terminal
 * and the timer bar store, so that what is saved is always read back.
 */
export const settingRules: Record<SettingKey, SettingRule> = {
  timerBarDisplayMode: { type: "choice", values: ["carousel", "expanded"] },
  notificationInterval: { type: "number" },
  browserNotificationsEnabled: { type: "flag" },
  statusColors: { type: "colours", keys: taskStatuses },
  glowIntensity: { type: "number", min: 0, max: 100 },
  backdropBlur: { type: "number" },
  shadowSpread: { type: "number" },
  operatorName: { type: "text" },
  systemName: { type: "text" },
  terminalHistory: { type: "texts", most: 100 },
  serverPort: { type: "number", whole: true, min: 1, max: 65535 },
  idleThreshold: { type: "number", whole: true, min: 0, max: 1440 },
  onSleep: { type: "choice", values: onSleepChoices },
};

const isColour = (value: unknown) => typeof value === "string" && /^#[0-9a-f]{6}$/i.test(value);
const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Date);

function ruleProblem(rule: SettingRule, value: unknown): string | undefined {
  switch (rule.type) {
    case "text":
      return typeof value === "string" ? undefined : "must be a text";
    case "flag":
      return typeof value === "boolean" ? undefined : "must be true or false";
    case "number": {
      const { whole, min, max } = rule;
      const noun = whole ? "a whole number" : "a number";
      const phrase = min !== undefined && max !== undefined ? `must be ${noun} from ${min} to ${max}` : `must be ${noun}`;
      const fits = typeof value === "number" && Number.isFinite(value) && (!whole || Number.isInteger(value)) && !(min !== undefined && value < min) && !(max !== undefined && value > max);
      return fits ? undefined : phrase;
    }
    case "choice":
      return rule.values.includes(value as string) ? undefined : `must be one of ${rule.values.join(", ")}`;
    case "texts":
      return Array.isArray(value) && value.length <= rule.most && value.every((v) => typeof v === "string") ? undefined : `must be a list of at most ${rule.most} texts`;
    case "colours": {
      const fits = isPlainObject(value) && Object.keys(value).length === rule.keys.length && rule.keys.every((key) => Object.hasOwn(value, key) && isColour(value[key]));
      return fits ? undefined : `must give each of ${rule.keys.join(", ")} a colour like '#00fbfb'`;
    }
  }
}

/**
 * Why a value cannot be a setting's, as "KEY must be …", or nothing when it can. Null stands for
 * no value (the default); keys this table does not know may hold anything.
 */
export function settingProblem(key: string, value: unknown): string | undefined {
  if (value === null || value === undefined || !isSettingKey(key)) return undefined;
  const problem = ruleProblem(settingRules[key], value);
  return problem && `${key} ${problem}`;
}

/** The first record of a key: the one with the lowest id. */
function firstRecord(key: string) {
  return db.settings.where("key").equals(key).first();
}

function isSettingKey(key: string): key is SettingKey {
  return Object.hasOwn(settingDefaults, key);
}

/** The unfit value last logged for each key: live reads read it again at every change. */
const warned = new Map<string, string>();
/** A stored value as text; the database also holds what JSON cannot write (cycles, big integers). */
function textOf(value: unknown): string {
  try {
    return String(JSON.stringify(value));
  } catch {
    return String(value);
  }
}

/**
 * The stored value of a key, or its default when nothing (or null) is stored, or when the stored
 * value is not of the setting's type: one wrong value must not break every screen that reads it.
 */
export async function storedSetting<K extends SettingKey>(key: K): Promise<Settings[K]>;
export async function storedSetting(key: string): Promise<unknown>;
export async function storedSetting(key: string): Promise<unknown> {
  const value = (await firstRecord(key))?.value;
  const problem = settingProblem(key, value);
  if (!problem) warned.delete(key);
  else if (warned.get(key) !== textOf(value)) {
    warned.set(key, textOf(value));
    console.warn(`The stored setting is not used: ${problem}; its default is used instead`);
  }
  if (value !== null && value !== undefined && !problem) return value;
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
