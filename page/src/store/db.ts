import Dexie, { type EntityTable, type Transaction } from "dexie";
import { dayTotalsTable, zoneRow, type DayTotal, type DayZone } from "./day-totals";
import { computeDayTotals, computeKeptTotals, restoreMissingTotals, sessionTotalsMiddleware, sessionTotalsTable, timeTotalsTable, type SessionTotal, type TimeTotal } from "./session-totals";
import type { ActivityLog, AppNotification, ImportSource, OutboxEntry, Project, Session, SettingEntry, Task } from "./types";
import { defaultProjectType } from "./types";

export const databaseName = "ZandrelDB";

/** Projects from before version 2 had no type; they were all worked-on projects. */
function giveProjectsAType(tx: Transaction) {
  return tx
    .table<Project>("projects")
    .toCollection()
    .modify((project) => {
      if (!project.type) project.type = defaultProjectType;
    });
}

interface SchemaVersion {
  version: number;
  stores: Record<string, string>;
  /** Runs once, when a database of an older version is brought to this one. */
  upgrade?: (tx: Transaction) => Promise<unknown>;
}

/** The schema of each version; a table keeps its declaration until a later version declares it again. */
export const schemaVersions: readonly SchemaVersion[] = [
  {
    version: 1,
    stores: {
      tasks: "++id, projectId, status, *dependencies",
      projects: "++id, name",
      sessions: "++id, taskId, start, end",
      settings: "++id, key",
    },
  },
  { version: 2, stores: { projects: "++id, name, type" }, upgrade: giveProjectsAType },
  { version: 3, stores: { notifications: "++id, type, read, createdAt" } },
  { version: 4, stores: { activityLogs: "++id, action, entityType, createdAt" } },
  // The outbox of changes for the companion server and the sync's own notes; the six tables above
  // keep their shape.
  { version: 5, stores: { outbox: "++seq, [table+recordId]", syncState: "key" } },
  // The kept time totals, derived from the sessions and the tasks (see session-totals.ts), and a
  // task's own activity found through an index instead of a walk through the whole log.
  {
    version: 6,
    stores: {
      [sessionTotalsTable]: "taskId, running",
      [timeTotalsTable]: "key",
      activityLogs: "++id, action, entityType, createdAt, [entityType+entityId]",
    },
    // A database from before starts with them computed.
    upgrade: computeKeptTotals,
  },
  // Which record each imported record of another tool became, so importing a file again adds
  // only what is new (import/write-import.ts).
  { version: 7, stores: { importSources: "key, table, recordId" } },
  // Time per local day of the sessions' starts, derived like the totals above (day-totals.ts).
  { version: 8, stores: { [dayTotalsTable]: "day" }, upgrade: (tx) => computeDayTotals(tx) },
];

export const currentSchemaVersion = schemaVersions.length;

export class ZandrelDB extends Dexie {
  tasks!: EntityTable<Task, "id">;
  projects!: EntityTable<Project, "id">;
  sessions!: EntityTable<Session, "id">;
  settings!: EntityTable<SettingEntry, "id">;
  notifications!: EntityTable<AppNotification, "id">;
  activityLogs!: EntityTable<ActivityLog, "id">;
  outbox!: EntityTable<OutboxEntry, "seq">;
  syncState!: EntityTable<{ key: string; value: unknown }, "key">;
  sessionTotals!: EntityTable<SessionTotal, "taskId">;
  timeTotals!: EntityTable<TimeTotal, "key">;
  importSources!: EntityTable<ImportSource, "key">;
  dayTotals!: EntityTable<DayTotal | DayZone, "day">;

  constructor(name = databaseName, options?: ConstructorParameters<typeof Dexie>[1]) {
    // Without Dexie's shared query cache: with it, a write signals the live queries once while it
    // runs and again when it commits, and the reads of the first run (aborted, never shown) queue
    // in IndexedDB ahead of the second's. The shared queries (live.ts) already read once per change.
    super(name, { cache: "disabled", ...options });
    for (const { version, stores, upgrade } of schemaVersions) {
      const declared = this.version(version).stores(stores);
      if (upgrade) declared.upgrade(upgrade);
    }
    this.use(sessionTotalsMiddleware);
    // Before the first query: kept totals that are gone while sessions exist are computed again
    // (a later, slower check in the page compares them with every session). A failure to check is
    // logged and the database opens all the same.
    this.on("ready", (database) =>
      restoreMissingTotals(database as ZandrelDB).then(
        (rebuilt) => void (rebuilt && console.warn("The time totals were missing and are computed again")),
        (error: unknown) => console.error("The time totals could not be checked", error),
      ),
    );
    // A new database holds nothing the companion server has not been offered; one upgraded from
    // version 4 may (changes were not kept then), and its first snapshot merge offers them.
    // Its days follow the calendar of the zone it is made in.
    this.on("populate", (tx) => {
      void tx.table("syncState").add({ key: offeredAllKey, value: true });
      void tx.table(dayTotalsTable).add(zoneRow());
    });
  }
}

/** In `syncState`: present once every local record has been offered to the companion server. */
export const offeredAllKey = "offeredAll";

/** Runs `listener` once the calling transaction has committed, or at once outside any transaction. */
export function afterCommit(listener: () => void): void {
  const tx = Dexie.currentTransaction;
  if (tx) tx.on("complete", listener);
  else listener();
}

/** The one database object of the page. Dexie opens (and upgrades) it on first use. */
export const db = new ZandrelDB();
