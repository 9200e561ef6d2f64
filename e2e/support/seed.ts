import type { Page } from "playwright-core";

/** Records to put into the page's ZandrelDB; dates may be given as epoch milliseconds. */
export interface Seed {
  tasks?: Record<string, unknown>[];
  projects?: Record<string, unknown>[];
  sessions?: Record<string, unknown>[];
  notifications?: Record<string, unknown>[];
  activityLogs?: Record<string, unknown>[];
  settings?: Record<string, unknown>[];
}

const dateFields = new Set(["createdAt", "updatedAt", "start", "end", "dueDate"]);

/**
 * Writes records straight into ZandrelDB (as the companion server's events would) once the page
 * has opened it; the page shows them once it is loaded again.
 */
export async function seed(page: Page, records: Seed): Promise<void> {
  await page.waitForFunction(async () => (await indexedDB.databases()).some((d) => d.name === "ZandrelDB"));
  if (Object.keys(records).length === 0) return;
  await page.evaluate(
    async ({ records, dateFields }) => {
      const database = await new Promise<IDBDatabase>((resolve, reject) => {
        const request = indexedDB.open("ZandrelDB");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const stores = Object.keys(records);
      // Sessions and tasks written here bypass the page's kept totals; without them the page
      // recomputes the totals from the sessions and tasks when it next starts.
      const totals = ["sessionTotals", "timeTotals"];
      const dropTotals = stores.includes("sessions") || stores.includes("tasks");
      const tx = database.transaction(dropTotals ? [...stores, ...totals] : stores, "readwrite");
      if (dropTotals) for (const store of totals) tx.objectStore(store).clear();
      for (const store of stores) {
        for (const record of records[store as keyof typeof records] ?? []) {
          const value: Record<string, unknown> = { ...record };
          for (const key of Object.keys(value)) if (dateFields.includes(key) && typeof value[key] === "number") value[key] = new Date(value[key] as number);
          tx.objectStore(store).put(value);
        }
      }
      await new Promise<void>((resolve, reject) => {
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
      });
      database.close();
    },
    { records: records as Record<string, Record<string, unknown>[]>, dateFields: [...dateFields] },
  );
}

export function task(id: number, fields: Record<string, unknown> = {}) {
  const now = Date.now();
  return { id, title: `Task ${id}`, status: "not_started", priority: "medium", dependencies: [], createdAt: now, updatedAt: now, ...fields };
}

/** Every record of one table of the page's ZandrelDB. */
export function readStore<T = Record<string, unknown>>(page: Page, store: string): Promise<T[]> {
  return page.evaluate(async (name) => {
    const database = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open("ZandrelDB");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const records = await new Promise<unknown[]>((resolve, reject) => {
      const request = database.transaction(name).objectStore(name).getAll();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    database.close();
    return records as never;
  }, store) as Promise<T[]>;
}
