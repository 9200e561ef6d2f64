import { useLiveQuery } from "dexie-react-hooks";
import type { DependencyList } from "react";

/** What a screen sees of a live query: still loading, or finished (possibly with nothing found). */
export type LiveResult<T> = { status: "pending" } | { status: "ready"; value: T };

const pending = { status: "pending" } as const;

/**
 * Holds a live query: `query` runs again whenever a table it read changes (whoever changed it)
 * and whenever `deps` change; the previous result stays while it re-runs.
 */
export function useLive<T>(query: () => Promise<T>, deps: DependencyList): LiveResult<T> {
  const result = useLiveQuery(async () => ({ status: "ready" as const, value: await query() }), [...deps]);
  return result ?? pending;
}

/** The value of a result, or `fallback` while it is pending. */
export function valueOr<T>(result: LiveResult<T>, fallback: T): T {
  return result.status === "ready" ? result.value : fallback;
}
