import { useEffect, useRef } from "react";
import { useSharedLive, valueOr } from "../../store/live";
import { addNotification } from "../../store/notifications";
import { liveOpenSessions } from "../../store/queries";
import { storedSetting, useSetting } from "../../store/settings";
import { playReminder } from "../sound/cues";
import { toast } from "../toast";
import { sendDesktopNotification } from "./desktop";
import { reminderMessage, reminderPeriodMs } from "./reminders";

/** Reminds of every running timer once per `notificationInterval`; asks for desktop permission once per load. */
export function ReminderScheduler() {
  const openSessions = valueOr(useSharedLive(liveOpenSessions), []);
  const interval = useSetting("notificationInterval");
  const desktopEnabled = useSetting("browserNotificationsEnabled");
  const permissionAsked = useRef(false);
  const sessions = useRef(openSessions);
  sessions.current = openSessions;
  const count = openSessions.length;

  useEffect(() => {
    if (desktopEnabled !== true || count === 0 || permissionAsked.current) return;
    if (typeof Notification === "undefined" || Notification.permission !== "default") return;
    permissionAsked.current = true;
    Notification.requestPermission()
      .then((answer) => {
        if (answer === "granted") toast.success("Browser notifications enabled");
        else if (answer === "denied") toast.info("Browser notifications blocked — you can enable them in browser settings");
      })
      .catch(() => undefined);
  }, [count, desktopEnabled]);

  useEffect(() => {
    if (count === 0 || interval === undefined) return;
    const timer = setInterval(async () => {
      // Each tick works through its own snapshot of the sessions, one read after another.
      for (const session of [...sessions.current]) {
        const message = await reminderMessage(session).catch(() => undefined);
        if (message === undefined) continue;
        void addNotification("Task Reminder", message, "info").catch(() => undefined);
        playReminder();
        if (await storedSetting("browserNotificationsEnabled").catch(() => false)) sendDesktopNotification("Zandrel", message);
      }
    }, reminderPeriodMs(interval));
    return () => clearInterval(timer);
  }, [count, interval]);

  return null;
}
