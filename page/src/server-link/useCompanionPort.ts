import { useMemo } from "react";
import { useSetting } from "../store/settings";
import { validPort } from "./base";

/** The companion server's port as the settings hold it now, validated; undefined until read. */
export function useCompanionPort(): number | undefined {
  const stored = useSetting("serverPort");
  return useMemo(() => (stored === undefined ? undefined : validPort(stored)), [stored]);
}
