import { db } from "../store/db";
import { activityFromServer, isRecord, projectFromServer, sessionFromServer, taskFromServer } from "./mappings";
import { serverBaseUrl } from "./base";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Maps every element of a snapshot list; elements that are not records of their kind are skipped. */
function mapList<T>(list: unknown, map: (record: unknown) => T, kind: string): T[] {
  if (!Array.isArray(list)) return [];
  const mapped: T[] = [];
  for (const record of list) {
    try {
      mapped.push(map(record));
    } catch (error) {
      console.warn(`[useSync] snapshot ${kind} skipped:`, error);
    }
  }
  return mapped;
}

/**
 * Fills the local tables from the companion server's `/sync`. Up to `tries` GETs: a non-success
 * status is retried at once, an error after `delay` ms. Never fails.
 */
export async function pullSnapshot(port: number, tries = 5, delay = 1500): Promise<void> {
  const address = `${serverBaseUrl(port)}/sync`;
  for (let attempt = 1; attempt <= tries; attempt++) {
    try {
      const response = await fetch(address);
      if (!response.ok) continue;
      const body: unknown = await response.json();
      if (!isRecord(body)) throw new Error("the snapshot is not a JSON object");
      // Everything is mapped before anything is stored.
      const tasks = mapList(body.tasks, taskFromServer, "task");
      const projects = mapList(body.projects, projectFromServer, "project");
      const sessions = mapList(body.sessions, sessionFromServer, "session");
      const activityLogs = mapList(body.activityLogs, activityFromServer, "activity entry");
      if (tasks.length) await db.tasks.bulkPut(tasks);
      if (projects.length) await db.projects.bulkPut(projects);
      if (sessions.length) await db.sessions.bulkPut(sessions);
      if (activityLogs.length) await db.activityLogs.bulkPut(activityLogs);
      console.log("[useSync] initial sync complete");
      return;
    } catch {
      if (attempt < tries) await sleep(delay);
    }
  }
  console.log("[useSync] initial sync skipped — server not available");
}
