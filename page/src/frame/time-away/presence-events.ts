// What each of the host's presence events does to the stored time away. Events are handled one
// after another, in the order the host sent them, each against the settings stored at that moment.
import { stopTimersAt } from "../../engine/session-corrections";
import { cameBack, changeAwayState, wentAway, type AwayKind, type AwayRules } from "../../engine/time-away";
import { sleepNoted, type PresenceEvent } from "../../native/presence";
import { storedSetting } from "../../store/settings";

async function currentRules(): Promise<AwayRules> {
  return { idleThreshold: await storedSetting("idleThreshold"), onSleep: await storedSetting("onSleep") };
}

async function away(kind: AwayKind, at: Date): Promise<Date | undefined> {
  const rules = await currentRules();
  return changeAwayState((state) => {
    const { state: next, stopAt } = wentAway(state, kind, at, rules);
    return { state: next, result: stopAt };
  });
}

async function back(): Promise<void> {
  const rules = await currentRules();
  await changeAwayState((state, open) => ({ state: cameBack(state, new Date(), rules, open), result: undefined }));
}

export async function handlePresenceEvent(event: PresenceEvent): Promise<void> {
  switch (event.event) {
    case "idle":
      await away("idle", new Date(event.since));
      return;
    case "lock":
      await away("lock", new Date(event.at));
      return;
    case "sleep":
      try {
        const stopAt = await away("sleep", new Date(event.at));
        if (stopAt) await stopTimersAt(stopAt);
      } finally {
        // The host holds the sleep off until the page has noted it, and no longer than it must.
        await sleepNoted();
      }
      return;
    case "active":
    case "wake":
    case "unlock":
      await back();
      return;
    case "availability":
      return;
  }
}

let queue: Promise<void> = Promise.resolve();

/** Handles `event` after every event before it. */
export function queuePresenceEvent(event: PresenceEvent): Promise<void> {
  queue = queue.then(() => handlePresenceEvent(event)).catch((error: unknown) => console.error("A presence event could not be noted", event, error));
  return queue;
}
