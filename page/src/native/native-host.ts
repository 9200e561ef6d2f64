/** The global the native host's page bridge defines before any page script runs. */
export const bridgeGlobal = "__ZANDREL_BRIDGE__";

/** True inside the native host (its page bridge is present), false in an ordinary browser. */
export function isNativeHost(): boolean {
  return typeof window !== "undefined" && bridgeGlobal in window;
}
