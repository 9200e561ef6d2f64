import type { NotificationType } from "../../store/types";

export const notificationTypeStyles: Readonly<Record<NotificationType, { icon: string; color: string }>> = {
  info: { icon: "info", color: "#00fbfb" },
  success: { icon: "check_circle", color: "#69fd5d" },
  warning: { icon: "warning", color: "#de8eff" },
  error: { icon: "error", color: "#ff6e84" },
};

/** The badge's text: the count, or "99+" above 99. */
export const unreadBadgeText = (count: number) => (count > 99 ? "99+" : String(count));
