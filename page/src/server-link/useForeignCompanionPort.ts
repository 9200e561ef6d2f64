import { useSyncExternalStore } from "react";
import { foreignCompanionPort, onForeignCompanionPort } from "./companion-check";

/** The companion's port while another program holds it (live sync is off then); undefined otherwise. */
export function useForeignCompanionPort(): number | undefined {
  return useSyncExternalStore(onForeignCompanionPort, foreignCompanionPort);
}
