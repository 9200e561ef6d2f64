// The id of this window's own companion, kept in its data folder: the host reads it (making it when
// the companion has not yet). An ordinary browser has none; a test may give it one through the
// global `__ZANDREL_COMPANION_ID__` before the page's script runs.
import { invoke } from "./bridge";
import { isNativeHost } from "./native-host";

export const companionIdHook = "__ZANDREL_COMPANION_ID__";

let asked: Promise<string> | undefined;

/** The id, or undefined where there is none to compare with (an ordinary browser). */
export function ownCompanionId(): Promise<string | undefined> {
  if (!isNativeHost()) {
    const given = (globalThis as Record<string, unknown>)[companionIdHook];
    return Promise.resolve(typeof given === "string" ? given : undefined);
  }
  // The id never changes; a failure is asked again next time.
  asked ??= invoke<string>("plugin:companion|instance").catch((error: unknown) => {
    asked = undefined;
    throw error;
  });
  return asked;
}
