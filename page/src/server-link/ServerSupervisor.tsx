import { useEffect, useState } from "react";
import { isNativeHost } from "../native/native-host";
import { ServerSupervisor as Supervisor } from "./supervisor";
import { useCompanionPort } from "./useCompanionPort";

/**
 * Keeps the companion server running for the life of the frame, on the port of the `serverPort`
 * setting: a new port tears the old run down (its server is stopped) and starts a new one.
 * Outside the native host there is nothing to supervise.
 */
export function ServerSupervisor() {
  const port = useCompanionPort();
  const [supervisor] = useState(() => new Supervisor({ nativeHost: isNativeHost(), loadShell: () => import("../native/shell") }));
  useEffect(() => (port === undefined ? undefined : supervisor.start(port)), [supervisor, port]);
  return null;
}
