// Keeps the host told of the idle threshold and of running timers, and notes its presence events.
import { useEffect } from "react";
import { configurePresence, onPresenceEvent } from "../../native/presence";
import { useSharedLive } from "../../store/live";
import { liveOpenSessions } from "../../store/queries";
import { useSetting } from "../../store/settings";
import { queuePresenceEvent } from "./presence-events";

export function useTimeAway(): void {
  const threshold = useSetting("idleThreshold");
  const open = useSharedLive(liveOpenSessions);
  const running = open.status === "ready" ? open.value.length > 0 : undefined;
  useEffect(() => {
    if (threshold === undefined || running === undefined) return;
    configurePresence(threshold, running).catch((error: unknown) => console.error("The host could not be told the idle threshold", error));
  }, [threshold, running]);
  useEffect(() => {
    // A page that starts has someone in front of it: an absence left from before a reload or a
    // restart ends now (and is asked about), rather than stretching into the next one.
    void queuePresenceEvent({ event: "active" });
    return onPresenceEvent((event) => void queuePresenceEvent(event));
  }, []);
}
