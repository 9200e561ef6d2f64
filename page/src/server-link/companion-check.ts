// Whether the server on the companion's port is this window's own companion, the one of its data
// folder. Another program may hold the port (another user's companion, one with another data
// folder, anything else): the window then sends it nothing and takes nothing from it, says so, and
// looks again whenever it would sync.
import { ownCompanionId } from "../native/companion";
import { serverBaseUrl } from "./base";

/** "unknown": nothing answered, or nothing that says either way (a failure of the server). */
export type CompanionVerdict = "ours" | "foreign" | "unknown";

export type StatusAnswer = { status: number; body: unknown } | "unreachable";

/** What an answer of `/api/status` says, given the id of this window's companion. */
export function judgeStatus(ownId: string, answer: StatusAnswer): CompanionVerdict {
  if (answer === "unreachable" || answer.status >= 500) return "unknown";
  const body = answer.body;
  const instance = typeof body === "object" && body !== null ? (body as { instance?: unknown }).instance : undefined;
  // A refusal (another user's companion answers 403), another id or none: not ours.
  return answer.status === 200 && instance === ownId ? "ours" : "foreign";
}

async function readStatus(port: number): Promise<StatusAnswer> {
  try {
    const response = await fetch(`${serverBaseUrl(port)}/api/status`);
    return { status: response.status, body: await response.json().catch(() => undefined) };
  } catch {
    return "unreachable";
  }
}

let foreignPort: number | undefined;
const listeners = new Set<() => void>();

function note(port: number, verdict: CompanionVerdict): void {
  const next = verdict === "foreign" ? port : undefined;
  if (next === foreignPort) return;
  foreignPort = next;
  for (const listener of listeners) listener();
}

/**
 * Asks the server on `port` whether it is this window's companion. Without an id to compare (an
 * ordinary browser) every server is taken as it is. The answer is also what the notice shows.
 */
export async function checkCompanion(port: number): Promise<CompanionVerdict> {
  let ownId: string | undefined;
  try {
    ownId = await ownCompanionId();
  } catch (error) {
    console.warn("[useSync] the companion's id is unknown; nothing is synced:", error);
    return "unknown";
  }
  if (ownId === undefined) return "ours";
  const verdict = judgeStatus(ownId, await readStatus(port));
  note(port, verdict);
  return verdict;
}

/** The port another program holds, as last found; undefined while none does. */
export function foreignCompanionPort(): number | undefined {
  return foreignPort;
}

export function onForeignCompanionPort(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** For tests: forget what was found. */
export function resetCompanionCheck(): void {
  note(0, "unknown");
}
