import { db } from "./db";
import type { Id, NotificationType } from "./types";

export async function addNotification(title: string, message: string, type: NotificationType = "info"): Promise<Id> {
  return (await db.notifications.add({ title, message, type, read: false, createdAt: new Date() })) as Id;
}

export async function markNotificationRead(id: Id): Promise<void> {
  await db.notifications.update(id, { read: true });
}

export async function markAllNotificationsRead(): Promise<void> {
  await db.notifications.filter((n) => n.read === false).modify({ read: true });
}

export async function clearNotifications(): Promise<void> {
  await db.notifications.clear();
}
