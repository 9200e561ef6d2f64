import { useEffect } from "react";
import { storedSetting } from "../store/settings";
import { startLiveSync } from "./live-sync";

/**
 * `LiveSync` for the frame: once mounted, waits for the stored `serverPort` (read once; a later
 * change takes effect when the page starts again) and keeps the stream open until unmount.
 */
export function useLiveSync(): void {
  useEffect(() => {
    let stop: (() => void) | undefined;
    let unmounted = false;
    void storedSetting("serverPort").then((port) => {
      if (!unmounted) stop = startLiveSync(port);
    });
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);
}
