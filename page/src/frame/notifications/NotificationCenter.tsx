import { formatRelativeTime } from "../../time/format";
import { useLive, valueOr } from "../../store/live";
import { clearNotifications, markAllNotificationsRead, markNotificationRead } from "../../store/notifications";
import { liveNotifications, liveUnreadCount } from "../../store/queries";
import { Button } from "../kit/button";
import { Icon } from "../kit/Icon";
import { Popover, PopoverContent, PopoverTrigger } from "../kit/popover";
import { notificationTypeStyles, unreadBadgeText } from "./styles";

const listLimit = 30;

export function NotificationCenter() {
  const notifications = valueOr(useLive(() => liveNotifications(listLimit), []), []);
  const unread = valueOr(useLive(liveUnreadCount, []), 0);
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={unread > 0 ? `Notifications, ${unreadBadgeText(unread)} unread` : "Notifications"} className="relative text-muted-foreground hover:text-primary">
          <Icon name="notifications" size={20} />
          {unread > 0 && (
            <span
              data-slot="unread-badge"
              className="absolute -top-1 -right-1 flex h-5 min-w-5 items-center justify-center rounded-full bg-destructive px-1 text-[10px] font-bold text-white"
            >
              {unreadBadgeText(unread)}
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" sideOffset={4} className="flex max-h-[500px] w-96 flex-col p-0">
        <div className="flex items-center justify-between border-b px-4 py-3">
          <h2 className="text-xs font-bold tracking-widest uppercase">Notifications</h2>
          <div className="flex gap-3">
            {unread > 0 && (
              <button type="button" onClick={() => void markAllNotificationsRead()} className="text-[10px] font-bold tracking-widest text-secondary uppercase">
                Mark all read
              </button>
            )}
            {notifications.length > 0 && (
              <button
                type="button"
                onClick={() => void clearNotifications()}
                className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase hover:text-destructive"
              >
                Clear
              </button>
            )}
          </div>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto">
          {notifications.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-12 text-muted-foreground">
              <Icon name="notifications_off" size={40} className="opacity-30" />
              <p className="text-xs tracking-widest uppercase">No notifications</p>
            </div>
          ) : (
            <ul>
              {notifications.map((n) => {
                const style = notificationTypeStyles[n.type] ?? notificationTypeStyles.info;
                return (
                  <li key={n.id}>
                    <button
                      type="button"
                      data-read={n.read}
                      onClick={() => !n.read && void markNotificationRead(n.id)}
                      className="flex w-full items-start gap-3 border-b border-border/50 px-4 py-3 text-left hover:bg-accent"
                    >
                      {/* A read one is dimmed by its icon and title; its small muted text keeps its contrast. */}
                      <Icon name={style.icon} size={18} style={{ color: style.color }} className={n.read ? "opacity-50" : undefined} />
                      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                        <span className="flex items-baseline gap-2">
                          <span className={`min-w-0 flex-1 truncate text-xs font-bold uppercase ${n.read ? "text-muted-foreground" : ""}`}>{n.title}</span>
                          <span className="shrink-0 text-[10px] text-muted-foreground">{formatRelativeTime(n.createdAt)}</span>
                        </span>
                        <span className="truncate text-xs text-muted-foreground">{n.message}</span>
                      </span>
                      {!n.read && <span aria-label="Unread" className="mt-1 size-2 shrink-0 rounded-full bg-secondary" />}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
