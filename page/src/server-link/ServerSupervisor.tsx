import { useEffect, useMemo, useState } from "react";
import { isNativeHost } from "../native/native-host";
import { useSetting } from "../store/settings";
import { validPort } from "./base";
import { ServerSupervisor as Supervisor } from "./supervisor";

/**
 * Keeps the companion server running for the life of the frame, on the port of the `serverPort`
 * setting: a new port tears the old run down (its server is stopped) and starts a new one.
 * Outside the native host there is nothing to supervise.
 */
export function ServerSupervisor() {
  const stored = useSetting("serverPort");
  const port = useMemo(() => (stored === undefined ? undefined : validPort(stored)), [stored]);
  const [supervisor] = useState(() => new Supervisor({ nativeHost: isNativeHost(), loadShell: () => import("../native/shell") }));
  useEffect(() => (port === undefined ? undefined : supervisor.start(port)), [supervisor, port]);
  return null;
}
