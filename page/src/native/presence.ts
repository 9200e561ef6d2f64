// The host's watch over the user's presence: idle time, the system's sleep and the screen lock.
// The page tells the host its idle threshold and whether timers run (the host then holds off sleep
// until the page has noted its start); the host tells the page when the user left and came back.
// Outside the native host nothing is heard and idle detection is unavailable.
import { createChannel, invoke } from "./bridge";
import { isNativeHost } from "./native-host";

/** Which source the host reads idle time from; "none" when no source answers. */
export type IdleSource = "mutter" | "screensaver" | "xscreensaver" | "none";

/** Times are ISO 8601: `since` is the last input (now minus the idle time). */
export type PresenceEvent =
  | { event: "availability"; source: IdleSource }
  | { event: "idle"; since: string }
  | { event: "active" }
  | { event: "sleep"; at: string }
  | { event: "wake" }
  | { event: "lock"; at: string }
  | { event: "unlock" };

const listeners = new Set<(event: PresenceEvent) => void>();
let watching: Promise<unknown> | undefined;
// Unknown until the host says; outside it there is none.
let lastSource: IdleSource | undefined = isNativeHost() ? undefined : "none";

/** Hears the host's presence events; answers the unsubscribe. One channel serves every listener. */
export function onPresenceEvent(listener: (event: PresenceEvent) => void): () => void {
  listeners.add(listener);
  if (isNativeHost() && !watching) {
    const onEvent = createChannel<PresenceEvent>((event) => {
      if (event.event === "availability") lastSource = event.source;
      listeners.forEach((heard) => heard(event));
    });
    watching = invoke("plugin:presence|watch", { onEvent }).catch((error: unknown) => {
      watching = undefined;
      console.error("The user's presence cannot be followed", error);
    });
  }
  return () => void listeners.delete(listener);
}

/** The idle source last reported, or undefined before the host has said. */
export const idleSource = (): IdleSource | undefined => lastSource;

/** Tells the host the idle threshold (0: no idle watch) and whether any timer runs. */
export function configurePresence(idleMinutes: number, timersRunning: boolean): Promise<void> {
  if (!isNativeHost()) return Promise.resolve();
  return invoke<void>("plugin:presence|configure", { idleMinutes, timersRunning });
}

/** The start of a sleep is stored: the host may let the machine sleep now. */
export function sleepNoted(): Promise<void> {
  if (!isNativeHost()) return Promise.resolve();
  return invoke<void>("plugin:presence|noted");
}
