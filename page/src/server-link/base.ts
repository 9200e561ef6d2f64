import { settingDefaults, storedSetting } from "../store/settings";

export function serverBaseUrl(port: number): string {
  return `http://localhost:${port}`;
}

/**
 * A port the page can use: a whole number from 1 to 65535. Anything else (a tool may store any
 * value, an old record may hold nonsense) falls back to the default with a warning.
 */
export function validPort(value: unknown): number {
  if (Number.isInteger(value) && (value as number) >= 1 && (value as number) <= 65535) return value as number;
  console.warn(`[useSync] serverPort ${JSON.stringify(value)} is not a port; using ${settingDefaults.serverPort}`);
  return settingDefaults.serverPort;
}

/** The companion server's port: the stored `serverPort`, validated. */
export async function companionPort(): Promise<number> {
  return validPort(await storedSetting("serverPort").catch(() => settingDefaults.serverPort));
}
