import Dexie from "dexie";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ZandrelDB, currentSchemaVersion, schemaVersions } from "./db";

const openDatabases: Dexie[] = [];
let counter = 0;
const freshName = () => `ZandrelDB-test-${++counter}`;

function track<T extends Dexie>(database: T): T {
  openDatabases.push(database);
  return database;
}

afterEach(async () => {
  for (const database of openDatabases.splice(0)) {
    database.close();
    await Dexie.delete(database.name);
  }
});

/** A database as an older version of the page left it: only the schema versions up to `version`. */
function olderDatabase(name: string, version: number) {
  const old = new Dexie(name);
  for (const step of schemaVersions.filter((s) => s.version <= version)) old.version(step.version).stores(step.stores);
  return old;
}

describe("ZandrelDB schema", () => {
  it("creates the six tables of version 4 unchanged, the outbox and sync notes of version 5, the kept totals of version 6 and the import sources of version 7", async () => {
    const database = track(new ZandrelDB(freshName()));
    await database.open();
    expect(database.verno).toBe(currentSchemaVersion);
    expect(currentSchemaVersion).toBe(8);
    const shape = Object.fromEntries(
      database.tables.map((t) => [
        t.name,
        [
          `${t.schema.primKey.auto ? "++" : ""}${t.schema.primKey.name}`,
          ...t.schema.indexes.map((i) => `${i.multi ? "*" : ""}${i.name}`),
        ].join(", "),
      ]),
    );
    expect(shape).toEqual({
      tasks: "++id, projectId, status, *dependencies",
      projects: "++id, name, type",
      sessions: "++id, taskId, start, end",
      settings: "++id, key",
      notifications: "++id, type, read, createdAt",
      activityLogs: "++id, action, entityType, createdAt, [entityType+entityId]",
      outbox: "++seq, [table+recordId]",
      syncState: "key",
      sessionTotals: "taskId, running",
      timeTotals: "key",
      importSources: "key, table, recordId",
      dayTotals: "day",
    });
  });

  it("gives version-1 projects without a type the active type and leaves typed ones alone", async () => {
    const name = freshName();
    const v1 = olderDatabase(name, 1);
    await v1.open();
    const createdAt = new Date("2026-01-02T03:04:05.678Z");
    await v1.table("projects").bulkAdd([
      { name: "untyped", color: "#de8eff", createdAt },
      { name: "empty", color: "#de8eff", type: "", createdAt },
      { name: "idea", color: "#00fbfb", type: "project_idea", createdAt },
    ]);
    v1.close();

    const database = track(new ZandrelDB(name));
    const projects = await database.projects.orderBy("id").toArray();
    expect(projects.map((p) => [p.name, p.type])).toEqual([
      ["untyped", "active_project"],
      ["empty", "active_project"],
      ["idea", "project_idea"],
    ]);
    expect(projects[0]?.createdAt).toEqual(createdAt);
    expect(await database.projects.where("type").equals("active_project").count()).toBe(2);
  });

  it("upgrades a version-3 database by adding the activity log and keeps its data", async () => {
    const name = freshName();
    const v3 = olderDatabase(name, 3);
    await v3.open();
    await v3.table("notifications").add({ title: "t", message: "m", type: "info", read: false, createdAt: new Date() });
    v3.close();

    const database = track(new ZandrelDB(name));
    expect(await database.notifications.count()).toBe(1);
    expect(await database.activityLogs.count()).toBe(0);
  });

  it("upgrades a version-4 database by adding the outbox and keeps every record", async () => {
    const name = freshName();
    const v4 = olderDatabase(name, 4);
    await v4.open();
    const at = new Date();
    await v4.table("tasks").add({ title: "kept", status: "done", priority: "low", dependencies: [], createdAt: at, updatedAt: at });
    await v4.table("sessions").add({ taskId: 1, start: at, end: at });
    await v4.table("settings").add({ key: "serverPort", value: 4000 });
    v4.close();

    const database = track(new ZandrelDB(name));
    expect((await database.tasks.toArray()).map((t) => t.title)).toEqual(["kept"]);
    expect(await database.sessions.count()).toBe(1);
    expect(await database.settings.count()).toBe(1);
    expect(await database.outbox.count()).toBe(0);
  });

  it("runs the version-2 data upgrade for an old database only, never for a new one", async () => {
    const step = schemaVersions.find((s) => s.version === 2)!;
    const upgrade = vi.spyOn(step, "upgrade");
    try {
      await track(new ZandrelDB(freshName())).open();
      expect(upgrade).not.toHaveBeenCalled();

      const name = freshName();
      const v1 = olderDatabase(name, 1);
      await v1.open();
      v1.close();
      await track(new ZandrelDB(name)).open();
      expect(upgrade).toHaveBeenCalledTimes(1);
    } finally {
      upgrade.mockRestore();
    }
  });
});

describe("key generators", () => {
  const task = (title: string) => ({
    title,
    status: "not_started" as const,
    priority: "medium" as const,
    dependencies: [],
    createdAt: new Date(),
    updatedAt: new Date(),
  });

  it("never reuse ids, not after a delete and not after clearing the table", async () => {
    const database = track(new ZandrelDB(freshName()));
    expect(await database.tasks.add(task("a"))).toBe(1);
    expect(await database.tasks.add(task("b"))).toBe(2);
    await database.tasks.delete(2);
    expect(await database.tasks.add(task("c"))).toBe(3);
    await database.tasks.clear();
    expect(await database.tasks.add(task("d"))).toBe(4);
  });

  it("move past an explicit id at or above the next number, and not back for a lower one", async () => {
    const database = track(new ZandrelDB(freshName()));
    await database.tasks.add(task("a"));
    await database.tasks.put({ ...task("from server"), id: 40 });
    expect(await database.tasks.add(task("b"))).toBe(41);
    await database.tasks.put({ ...task("lower"), id: 7 });
    expect(await database.tasks.add(task("c"))).toBe(42);
  });

  it("keep each table's numbering separate and return bulk ids in order", async () => {
    const database = track(new ZandrelDB(freshName()));
    await database.tasks.add(task("a"));
    const ids = await database.sessions.bulkAdd(
      [1, 2, 3].map(() => ({ taskId: 1, start: new Date() })),
      { allKeys: true },
    );
    expect(ids).toEqual([1, 2, 3]);
  });
});

describe("record operations", () => {
  it("update names only the changed fields, removes fields set to undefined, and ignores missing ids", async () => {
    const database = track(new ZandrelDB(freshName()));
    const due = new Date("2026-12-24T17:30:00.123Z");
    const id = await database.tasks.add({
      title: "t",
      status: "not_started",
      priority: "high",
      dependencies: [],
      dueDate: due,
      estimatedTime: 5_400_000,
      createdAt: due,
      updatedAt: due,
    });
    await database.tasks.update(id, { estimatedTime: undefined, status: "in_progress" });
    const stored = await database.tasks.get(id);
    expect(stored).not.toHaveProperty("estimatedTime");
    expect(stored?.status).toBe("in_progress");
    expect(stored?.dueDate?.getTime()).toBe(due.getTime());
    expect(await database.tasks.update(999, { title: "x" })).toBe(0);
    expect(await database.tasks.count()).toBe(1);
  });

  it("finds tasks through the multi-entry dependencies index", async () => {
    const database = track(new ZandrelDB(freshName()));
    const base = { status: "not_started", priority: "low", createdAt: new Date(), updatedAt: new Date() } as const;
    await database.tasks.bulkAdd([
      { ...base, title: "a", dependencies: [] },
      { ...base, title: "b", dependencies: [1] },
      { ...base, title: "c", dependencies: [1, 2] },
    ]);
    const dependents = await database.tasks.where("dependencies").equals(1).toArray();
    expect(dependents.map((t) => t.title)).toEqual(["b", "c"]);
  });
});
