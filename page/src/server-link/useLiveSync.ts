import { useEffect } from "react";
import { startLiveSync } from "./live-sync";
import { useCompanionPort } from "./useCompanionPort";

/**
 * `LiveSync` for the frame: once the stored `serverPort` is known (validated: a value that is no
 * port falls back to the default), keeps the stream open on it; a new port moves the stream there.
 */
export function useLiveSync(): void {
  const port = useCompanionPort();
  useEffect(() => (port === undefined ? undefined : startLiveSync(port)), [port]);
}
