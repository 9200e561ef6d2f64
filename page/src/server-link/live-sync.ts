// LiveSync: the start-up snapshot and the companion server's event stream, applied as they come.
import { serverBaseUrl } from "./base";
import { followQueuedClears } from "./clearing";
import { deliverOutbox } from "./delivery";
import { applyEvent, eventNames } from "./events";
import { pullSnapshot } from "./snapshot";

const readyStates = ["CONNECTING", "OPEN", "CLOSED"] as const;

export interface LiveSyncOptions {
  /** The stream client; the browser's own by default. */
  EventSourceImpl?: typeof EventSource;
  snapshot?: (port: number) => Promise<void>;
}

/**
 * Starts the snapshot and opens the stream for `port`; returns the tear-down, which closes the
 * stream. Each time the stream connects again (the server was restarted or came up late) the
 * outbox is delivered and a new snapshot is merged, so changes made meanwhile on either side meet.
 */
export function startLiveSync(port: number, options: LiveSyncOptions = {}): () => void {
  const address = `${serverBaseUrl(port)}/events`;
  const snapshot = options.snapshot ?? pullSnapshot;
  let pulling: Promise<void> | undefined;
  const pull = () => {
    pulling ??= snapshot(port).finally(() => (pulling = undefined));
  };
  pull();
  let stream: EventSource | undefined;
  let closed = false;
  const open = () => {
    if (closed) return;
    const Source = options.EventSourceImpl ?? EventSource;
    const source = (stream = new Source(address));
    let opened = 0;
    source.addEventListener("open", () => {
      deliverOutbox();
      if (opened++ > 0) pull();
    });
    for (const name of eventNames) {
      source.addEventListener(name, (event) => {
        applyEvent(name, (event as MessageEvent<string>).data, { address });
      });
    }
    source.onerror = () => console.warn("[useSync] SSE error — readyState:", readyStates[source.readyState]);
  };
  // A clear queued by an earlier run must be known before the stream's first event.
  followQueuedClears().then(open, (error: unknown) => {
    console.warn("[useSync] queued clears unreadable:", error);
    open();
  });
  return () => {
    closed = true;
    stream?.close();
  };
}
