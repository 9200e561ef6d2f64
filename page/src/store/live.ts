import { liveQuery } from "dexie";
import { useLiveQuery } from "dexie-react-hooks";
import { useCallback, useState, useSyncExternalStore, type DependencyList } from "react";

/** What a screen sees of a live query: still loading, or finished (possibly with nothing found). */
export type LiveResult<T> = { status: "pending" } | { status: "ready"; value: T };

const pending = { status: "pending" } as const;

/**
 * Holds a live query: `query` runs again whenever a table it read changes (whoever changed it)
 * and whenever `deps` change. While it re-runs for the same `deps` the previous result stays;
 * after `deps` change the hook is pending until the new answer arrives, so one record's data is
 * never shown under another record's key.
 */
export function useLive<T>(query: () => Promise<T>, deps: DependencyList): LiveResult<T> {
  const answer = useLiveQuery(async () => ({ deps, result: { status: "ready" as const, value: await query() } }), [...deps]);
  return answer && sameDeps(answer.deps, deps) ? answer.result : pending;
}

/**
 * As `useLive`, but after `deps` change the last answer stays until the new one arrives: for a
 * list that grows on request, whose rows (and the focus among them) must not vanish meanwhile.
 */
export function useLiveKept<T>(query: () => Promise<T>, deps: DependencyList): LiveResult<T> {
  const result = useLive(query, deps);
  const [kept, setKept] = useState<LiveResult<T>>(result);
  if (result.status === "ready" && result !== kept) setKept(result);
  return result.status === "ready" ? result : kept;
}

function sameDeps(a: DependencyList, b: DependencyList): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}

interface SharedQuery {
  result: LiveResult<unknown>;
  error?: unknown;
  listeners: Set<() => void>;
  subscription?: { unsubscribe(): void };
  release?: ReturnType<typeof setTimeout>;
}

/**
 * How long a shared query outlives its last holder: until the task after it, which is enough for a
 * screen that replaces another in one commit. The new screen subscribes only after the old one has
 * let go; released at once, its first answer would vanish under it (the screen drawn empty for a
 * moment, a restored scroll position lost with it). Kept a second, page loads of the dashboard
 * took a second longer in some runs.
 */
export const sharedReleaseMs = 0;

const sharedQueries = new Map<() => Promise<unknown>, SharedQuery>();

function sharedQuery(query: () => Promise<unknown>): SharedQuery {
  let entry = sharedQueries.get(query);
  if (!entry) {
    entry = { result: pending, listeners: new Set() };
    sharedQueries.set(query, entry);
  }
  return entry;
}

function subscribeShared(query: () => Promise<unknown>, entry: SharedQuery, listener: () => void): () => void {
  clearTimeout(entry.release);
  entry.release = undefined;
  entry.listeners.add(listener);
  if (!entry.subscription) {
    const notify = () => entry.listeners.forEach((l) => l());
    entry.subscription = liveQuery(query).subscribe({
      next: (value) => {
        entry.result = { status: "ready", value };
        notify();
      },
      error: (error) => {
        entry.error = error;
        notify();
      },
    });
  }
  return () => {
    entry.listeners.delete(listener);
    if (entry.listeners.size > 0 || entry.release !== undefined) return;
    entry.release = setTimeout(() => {
      entry.release = undefined;
      if (entry.listeners.size > 0) return;
      entry.subscription?.unsubscribe();
      entry.subscription = undefined;
      // A later holder must not start from a result nobody kept up to date.
      entry.result = pending;
      entry.error = undefined;
    }, sharedReleaseMs);
  };
}

/**
 * `useLive` for a query without arguments that many components hold at once (all tasks, open
 * sessions): every holder shares one live query, so the tables are read once per change.
 */
export function useSharedLive<T>(query: () => Promise<T>): LiveResult<T> {
  const entry = sharedQuery(query);
  const subscribe = useCallback((listener: () => void) => subscribeShared(query, entry, listener), [query, entry]);
  const result = useSyncExternalStore(subscribe, () => entry.result);
  if (entry.error !== undefined) throw entry.error;
  return result as LiveResult<T>;
}

/** The value of a result, or `fallback` while it is pending. */
export function valueOr<T>(result: LiveResult<T>, fallback: T): T {
  return result.status === "ready" ? result.value : fallback;
}
