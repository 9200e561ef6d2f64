// The companion's sync state for the settings section: read at once, after each action, and every
// few seconds while the section is on a visible page.
import { useCallback, useEffect, useRef, useState } from "react";
import { serverBaseUrl } from "../../server-link/base";
import { checkCompanion } from "../../server-link/companion-check";
import { useCompanionPort } from "../../server-link/useCompanionPort";
import { changeSync, readSync, syncNow, type SyncAnswer, type SyncChange, type SyncState } from "./sync-folder";

const pollMs = 5000;

export interface SyncFolder {
  /** The last state read; undefined until the first answer. */
  state?: SyncState;
  /** False when the companion did not answer (or another program holds its port). */
  reachable?: boolean;
  /** What the companion refused of the last action, in its words. */
  refusal?: string;
  change(change: SyncChange): Promise<boolean>;
  syncNow(): Promise<void>;
}

export function useSyncFolder(): SyncFolder {
  const port = useCompanionPort();
  const [state, setState] = useState<SyncState>();
  const [reachable, setReachable] = useState<boolean>();
  const [refusal, setRefusal] = useState<string>();
  // Requests are numbered: a state older than one already shown is dropped, and so is every
  // state once the port changed or the section closed.
  const asked = useRef(0);
  const shown = useRef(0);

  const ask = useCallback(
    async (send: (base: string) => Promise<SyncAnswer>, action: boolean): Promise<boolean> => {
      if (port === undefined) return false;
      const turn = ++asked.current;
      // Only this window's own companion is told where to sync.
      const answer = (await checkCompanion(port)) === "foreign" ? "unreachable" : await send(serverBaseUrl(port));
      if (turn > shown.current) {
        shown.current = turn;
        setReachable(answer !== "unreachable");
        if (answer !== "unreachable" && "state" in answer) setState(answer.state);
      }
      if (answer === "unreachable") return false;
      // What the user did is answered even when a later read got in first.
      if (action) setRefusal("refused" in answer ? answer.refused : undefined);
      return "state" in answer;
    },
    [port],
  );

  useEffect(() => {
    shown.current = asked.current;
    const read = () => void ask(readSync, false);
    read();
    const timer = setInterval(() => document.visibilityState === "visible" && read(), pollMs);
    const visible = () => document.visibilityState === "visible" && read();
    document.addEventListener("visibilitychange", visible);
    return () => {
      shown.current = Number.MAX_SAFE_INTEGER;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [ask]);

  const running = useRef(false);
  const act = async (send: (base: string) => Promise<SyncAnswer>) => {
    if (running.current) return false;
    running.current = true;
    try {
      return await ask(send, true);
    } finally {
      running.current = false;
    }
  };

  return {
    state,
    reachable,
    refusal,
    change: (change) => act((base) => changeSync(base, change)),
    syncNow: async () => void (await act(syncNow)),
  };
}
