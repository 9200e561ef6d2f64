// Typed access to the page bridge that the native host installs before the page's script runs.
import { bridgeGlobal } from "./native-host";

export interface BridgeChannel<T> {
  readonly id: number;
  onmessage: (message: T) => void;
}

interface PageBridge {
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  Channel: new <T>(onmessage: (message: T) => void) => BridgeChannel<T>;
}

function pageBridge(): PageBridge {
  const bridge = (window as unknown as Record<string, PageBridge | undefined>)[bridgeGlobal];
  if (!bridge) throw new Error("the page is not inside the native host");
  return bridge;
}

/** Calls a native command; rejects with the host's error text (for example "… not allowed"). */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return pageBridge().invoke<T>(command, args);
}

/** A channel for the host's messages, handed over in the order the host sent them. */
export function createChannel<T>(onmessage: (message: T) => void): BridgeChannel<T> {
  return new (pageBridge().Channel)<T>(onmessage);
}
