// The companion's sync through a shared folder, as the settings section reads and changes it. Every
// request answers the whole state, or what went wrong in words the section shows as they are.
import { formatRelativeTime, formatStartTime } from "../../time/format";

export interface SyncDevice {
  id: string;
  name: string;
  lastChange: string | null;
}

export interface SyncState {
  folder: string | null;
  device: { id: string; name: string };
  devices: SyncDevice[];
  lastSync: string | null;
  error: string | null;
}

/** The state after a request; a refusal keeps its sentence; "unreachable" when nothing answered. */
export type SyncAnswer = { state: SyncState } | { refused: string } | "unreachable";

export type SyncChange = { folder: string | null } | { deviceName: string };

function isState(body: unknown): body is SyncState {
  const state = body as Partial<SyncState> | null;
  return typeof state === "object" && state !== null && typeof state.device?.name === "string" && Array.isArray(state.devices);
}

async function request(base: string, method: string, path: string, body?: unknown): Promise<SyncAnswer> {
  let response: Response;
  try {
    response = await fetch(`${base}${path}`, {
      method,
      ...(body === undefined ? {} : { headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) }),
    });
  } catch {
    return "unreachable";
  }
  const answer: unknown = await response.json().catch(() => undefined);
  if (response.ok && isState(answer)) return { state: answer };
  const error = (answer as { error?: unknown } | undefined)?.error;
  // A companion too old to sync, or another program on the port, is of no use here.
  if (response.status === 404 || typeof error !== "string") return "unreachable";
  return { refused: error };
}

export const readSync = (base: string) => request(base, "GET", "/api/sync-folder");
export const changeSync = (base: string, change: SyncChange) => request(base, "PUT", "/api/sync-folder", change);
export const syncNow = (base: string) => request(base, "POST", "/api/sync-folder/now");

/** A device's name as the list shows it; a device that has not named itself yet goes by its id. */
export function deviceLabel(device: SyncDevice): string {
  return device.name.trim() || `Unnamed device ${device.id.slice(0, 8)}`;
}

/** "Dec 17, 09:07 (5m ago)", or "never" for a time not there or not readable. */
export function whenText(iso: string | null, now: number = Date.now()): string {
  const date = iso ? new Date(iso) : undefined;
  if (!date || Number.isNaN(date.getTime())) return "never";
  return `${formatStartTime(date)} (${formatRelativeTime(date, now)})`;
}

/** A device name the companion takes: 1 to 100 characters once trimmed; undefined when it is fine. */
export function deviceNameProblem(name: string): string | undefined {
  const trimmed = name.trim();
  if (!trimmed) return "A device needs a name.";
  if (trimmed.length > 100) return "A device name has at most 100 characters.";
  return undefined;
}
