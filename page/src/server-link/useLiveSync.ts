import { useEffect, useMemo } from "react";
import { useSetting } from "../store/settings";
import { validPort } from "./base";
import { startLiveSync } from "./live-sync";

/**
 * `LiveSync` for the frame: once the stored `serverPort` is known (validated: a value that is no
 * port falls back to the default), keeps the stream open on it; a new port moves the stream there.
 */
export function useLiveSync(): void {
  const stored = useSetting("serverPort");
  const port = useMemo(() => (stored === undefined ? undefined : validPort(stored)), [stored]);
  useEffect(() => (port === undefined ? undefined : startLiveSync(port)), [port]);
}
