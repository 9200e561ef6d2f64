// LiveSync: the start-up snapshot and the companion server's event stream, applied as they come.
import { serverBaseUrl } from "./base";
import { applyEvent, eventNames } from "./events";
import { pullSnapshot } from "./snapshot";

const readyStates = ["CONNECTING", "OPEN", "CLOSED"] as const;

export interface LiveSyncOptions {
  /** The stream client; the browser's own by default. */
  EventSourceImpl?: typeof EventSource;
  snapshot?: (port: number) => Promise<void>;
}

/** Starts the snapshot and opens the stream for `port`; returns the tear-down, which closes the stream. */
export function startLiveSync(port: number, options: LiveSyncOptions = {}): () => void {
  const address = `${serverBaseUrl(port)}/events`;
  void (options.snapshot ?? pullSnapshot)(port);
  const Source = options.EventSourceImpl ?? EventSource;
  const stream = new Source(address);
  for (const name of eventNames) {
    stream.addEventListener(name, (event) => {
      applyEvent(name, (event as MessageEvent<string>).data, { address });
    });
  }
  stream.onerror = () => console.warn("[useSync] SSE error — readyState:", readyStates[stream.readyState]);
  return () => stream.close();
}
