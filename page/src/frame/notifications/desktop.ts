import { isNativeHost } from "../../native/native-host";

/**
 * One desktop notification if allowed; never fails towards its caller. Outside the native host the
 * page's Notifications API is used when permission was granted (nothing is requested here).
 */
export function sendDesktopNotification(title: string, body: string): void {
  try {
    if (isNativeHost()) {
      // The native host's notification service is reached through its page bridge.
      void import("../../native/notification").then((m) => m.sendNativeNotification(title, body)).catch(() => undefined);
      return;
    }
    if (typeof Notification !== "undefined" && Notification.permission === "granted") {
      // The page ships no /favicon.ico; its icon is the SVG favicon.
      new Notification(title, { body, icon: "/favicon.svg" });
    }
  } catch {
    // A refusing or missing notification service only means no desktop notification.
  }
}
