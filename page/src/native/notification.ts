// The page side of the host's notification service. The host's bridge puts its own Notification
// object in the page; these helpers ask it the way the desktop expects.
import { invoke } from "./bridge";

export async function isPermissionGranted(): Promise<boolean> {
  if (Notification.permission !== "default") return Notification.permission === "granted";
  return (await invoke<boolean | null>("plugin:notification|is_permission_granted")) === true;
}

export async function requestPermission(): Promise<NotificationPermission> {
  return Notification.requestPermission();
}

/** Sends a notification without waiting; a text is taken as the title. */
export function sendNotification(options: string | { title: string; body?: string }): void {
  if (typeof options === "string") new Notification(options);
  else new Notification(options.title, options);
}

/** A reminder on the desktop: asks for permission when needed; only `granted` lets it through. */
export async function sendNativeNotification(title: string, body: string): Promise<void> {
  let permitted = await isPermissionGranted();
  if (!permitted) permitted = (await requestPermission()) === "granted";
  if (permitted) sendNotification({ title, body });
}
