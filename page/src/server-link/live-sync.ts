// LiveSync: the start-up snapshot and the companion server's event stream, applied as they come.
import { serverBaseUrl } from "./base";
import { followQueuedClears } from "./clearing";
import { checkCompanion } from "./companion-check";
import { deliverOutbox } from "./delivery";
import { applyEvent, type EventName, eventNames } from "./events";
import { pullSnapshot } from "./snapshot";

const readyStates = ["CONNECTING", "OPEN", "CLOSED"] as const;

/** How often a port held by another program is looked at again. */
export const recheckDelayMs = 3000;

export interface LiveSyncOptions {
  /** The stream client; the browser's own by default. */
  EventSourceImpl?: typeof EventSource;
  /** Merges the snapshot; false when it gave up. */
  snapshot?: (port: number) => Promise<boolean | void>;
}

/**
 * Opens the stream for `port`; returns the tear-down, which closes the stream. Each time the
 * stream connects (again: the server was restarted or came up late), the server is first asked
 * whether it is this window's companion; its events wait for the answer. Ours: the outbox is
 * delivered and, on the first connection, after a reconnection or after a snapshot that gave up,
 * a snapshot is merged, so changes made meanwhile on either side meet. The snapshot is asked for
 * only once the stream is open: whatever the server holds by then is in it, and whatever comes
 * later arrives as an event. Another program: its events are dropped, the stream is closed, and
 * the port is looked at again every few seconds.
 */
export function startLiveSync(port: number, options: LiveSyncOptions = {}): () => void {
  const address = `${serverBaseUrl(port)}/events`;
  const snapshot = options.snapshot ?? pullSnapshot;
  let pulling: Promise<void> | undefined;
  let snapshotNeeded = true;
  const pull = () => {
    pulling ??= snapshot(port)
      .then((merged) => {
        if (merged !== false) snapshotNeeded = false;
      })
      .finally(() => (pulling = undefined));
  };
  /** A snapshot unless one is on its way; one that gives up meanwhile is followed by another. */
  const pullIfNeeded = () => {
    if (!pulling) return pull();
    void pulling.then(() => {
      if (snapshotNeeded) pull();
    });
  };
  let stream: EventSource | undefined;
  let recheck: ReturnType<typeof setTimeout> | undefined;
  let closed = false;
  const lookAgain = () => {
    recheck = setTimeout(() => {
      void checkCompanion(port).then((verdict) => {
        if (closed) return;
        if (verdict === "foreign") lookAgain();
        else open();
      });
    }, recheckDelayMs);
  };
  const open = () => {
    if (closed) return;
    const Source = options.EventSourceImpl ?? EventSource;
    const source = (stream = new Source(address));
    let opened = 0;
    /** Events that arrived before the server was known to be ours, in order; undefined once it is. */
    let held: [EventName, string][] | undefined = [];
    const apply = (name: EventName, data: string) => applyEvent(name, data, { address });
    source.addEventListener("open", () => {
      const connection = ++opened;
      if (connection > 1) snapshotNeeded = true;
      held ??= [];
      void checkCompanion(port).then((verdict) => {
        // A later connection of the stream waits for its own answer.
        if (closed || stream !== source || connection !== opened) return;
        if (verdict !== "ours") {
          source.close();
          lookAgain();
          return;
        }
        const waiting = held ?? [];
        held = undefined;
        for (const [name, data] of waiting) apply(name, data);
        deliverOutbox();
        if (snapshotNeeded) pullIfNeeded();
      });
    });
    for (const name of eventNames) {
      source.addEventListener(name, (event) => {
        const data = (event as MessageEvent<string>).data;
        if (held) held.push([name, data]);
        else apply(name, data);
      });
    }
    source.onerror = () => {
      // Whoever answers the reconnection is asked again.
      held = [];
      console.warn("[useSync] SSE error — readyState:", readyStates[source.readyState]);
      // A stream refused outright (a failure status, or another program that sends no stream) is
      // not tried again by the browser: the port is asked, which shows whether another program
      // holds it, and looked at again in a while.
      if (source.readyState === source.CLOSED && stream === source)
        void checkCompanion(port).then(() => {
          if (!closed && stream === source) lookAgain();
        });
    };
  };
  // A clear queued by an earlier run must be known before the stream's first event.
  followQueuedClears().then(open, (error: unknown) => {
    console.warn("[useSync] queued clears unreadable:", error);
    open();
  });
  return () => {
    closed = true;
    clearTimeout(recheck);
    stream?.close();
  };
}
