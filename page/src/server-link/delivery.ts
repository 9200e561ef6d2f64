// Delivers the outbox to the companion server in order, one request at a time. An entry leaves the
// outbox once the server has answered it; when the server cannot be reached, or the program on the
// port is not this window's companion, delivery tries again every few seconds (and at once when
// the event stream connects or a change is queued).
import { db } from "../store/db";
import type { OutboxEntry } from "../store/types";
import { companionPort, serverBaseUrl } from "./base";
import { checkCompanion } from "./companion-check";
import { queueChange } from "./outbox";
import { moveAside } from "./rekey";

export const retryDelayMs = 2000;

let draining = false;
let again = false;
let retry: ReturnType<typeof setTimeout> | undefined;
let drainedWaiters: (() => void)[] = [];

type Answer = { status: number; body: unknown } | "unreachable";

async function send(base: string, entry: OutboxEntry): Promise<Answer> {
  try {
    const response = await fetch(`${base}${entry.path}`, {
      method: entry.method,
      ...(entry.body === undefined ? {} : { headers: { "Content-Type": "application/json" }, body: JSON.stringify(entry.body) }),
    });
    return { status: response.status, body: await response.json().catch(() => undefined) };
  } catch {
    return "unreachable";
  }
}

/** The next free id the server named in its refusal of a creation. */
function nextIdIn(body: unknown): number {
  const next = (body as { next_id?: unknown } | undefined)?.next_id;
  return typeof next === "number" && Number.isSafeInteger(next) ? next : 1;
}

/**
 * Removes an answered entry. A creation the server took, whose record an event moved to a fresh id
 * while the request was on its way, now exists there twice over: under the old id (taken just now)
 * and, once its renamed entry goes again, under the new one. The old copy is deleted there.
 */
function settle(entry: OutboxEntry, taken: boolean): Promise<void> {
  return db.transaction("rw", db.outbox, async () => {
    const now = await db.outbox.get(entry.seq!);
    if (taken && entry.creation && now && now.recordId !== entry.recordId) {
      await queueChange({ method: "DELETE", path: `/api/${entry.table}/${entry.recordId}`, table: entry.table, recordId: entry.recordId });
      return;
    }
    await db.outbox.delete(entry.seq!);
  });
}

/** Sends entries until the outbox is empty or the server is out of reach; true when it emptied. */
async function drain(): Promise<boolean> {
  // Read once per delivery: after a port change the old port stops answering, and the retry reads
  // the new one.
  const port = await companionPort();
  const base = serverBaseUrl(port);
  let checked = false;
  for (;;) {
    const entry = await db.outbox.orderBy("seq").first();
    if (!entry) return true;
    // Asked once per delivery, before the first request: the entries wait for our own companion.
    if (!checked && (await checkCompanion(port)) !== "ours") return false;
    checked = true;
    const answer = await send(base, entry);
    if (answer === "unreachable") return false;
    if (answer.status === 409 && entry.creation) {
      // Another record holds the id there: ours moves to a fresh id, and its creation goes again.
      await moveAside(entry.table!, entry.recordId!, nextIdIn(answer.body), entry.seq);
      continue;
    }
    // Any other answer settles the entry: taken, or refused for good (a record the server no longer
    // has, a change it cannot take); holding it would stop every change behind it.
    if (answer.status >= 300) console.warn(`[useSync] ${entry.method} ${entry.path} answered ${answer.status}`);
    await settle(entry, answer.status < 300);
  }
}

/** Starts delivering (or notes that there is more to deliver when a delivery is running). */
export function deliverOutbox(): void {
  if (draining) {
    again = true;
    return;
  }
  clearTimeout(retry);
  retry = undefined;
  draining = true;
  again = false;
  drain()
    .catch((error: unknown) => {
      console.warn("[useSync] outbox delivery stopped:", error);
      return false;
    })
    .then((emptied) => {
      draining = false;
      if (again) return deliverOutbox();
      if (emptied) drainedWaiters.splice(0).forEach((resolve) => resolve());
      else retry = setTimeout(deliverOutbox, retryDelayMs);
    });
}

/** Resolves once a delivery has found the outbox empty (at once when it is empty now). */
export async function whenOutboxEmpty(): Promise<void> {
  if ((await db.outbox.count()) === 0 && !draining) return;
  const emptied = new Promise<void>((resolve) => drainedWaiters.push(resolve));
  deliverOutbox();
  return emptied;
}

/** For tests: forget pending retries and waiters. */
export function resetDelivery(): void {
  clearTimeout(retry);
  retry = undefined;
  drainedWaiters = [];
}
