// The page side of the native host's notification service. The host's bridge defines the page's
// Notification object; until it answers, this asks it the way the desktop expects.

/** Asks for permission when needed and sends the notification; every failure is swallowed by the caller. */
export async function sendNativeNotification(title: string, body: string): Promise<void> {
  if (typeof Notification === "undefined") return;
  let permission = Notification.permission;
  if (permission !== "granted") permission = await Notification.requestPermission();
  if (permission === "granted") new Notification(title, { body });
}
