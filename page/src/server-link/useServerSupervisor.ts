import { useEffect } from "react";
import { isNativeHost } from "../frame/native-host";

/**
 * Keeps the companion server running inside the native host. Outside the host there is nothing to
 * supervise; inside, the child-process service of the host's bridge starts it.
 */
export function useServerSupervisor(): void {
  useEffect(() => {
    if (!isNativeHost()) return;
    // The host's child-process service is not part of this build yet: nothing to start.
  }, []);
}
