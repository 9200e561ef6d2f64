import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DataRecords } from "../../store/data-file";
import { db } from "../../store/db";
import { aStoredTask, addTask, resetDatabase } from "../../test/fixtures";
import { replaceAndReload } from "./data-safety";

// In the native window, with its backups as a stand-in: the data about to be replaced is kept
// first, and kept for nothing when the replacement fails.
vi.mock("../../native/native-host", () => ({ isNativeHost: () => true }));
vi.mock("../../native/backups", () => ({
  writeBackup: vi.fn(async () => "zandrel-20261216T103842Z.kept.json.gz"),
  discardKeptBackup: vi.fn(async () => undefined),
}));
const { writeBackup, discardKeptBackup } = await import("../../native/backups");

beforeEach(async () => {
  await resetDatabase();
  vi.clearAllMocks();
});

describe("replacing all data", () => {
  it("removes the backup it kept when the replacement fails, and changes nothing", async () => {
    await addTask({ title: "Here before" });
    // Two records under one id: the transaction fails part way.
    const broken: DataRecords = { projects: [], tasks: [aStoredTask(7), aStoredTask(7)], sessions: [], settings: [], notifications: [], activityLogs: [] };
    await expect(replaceAndReload(broken, "data_imported", "Imported broken.json")).rejects.toThrow();
    expect(writeBackup).toHaveBeenCalledTimes(1);
    expect(discardKeptBackup).toHaveBeenCalledWith("zandrel-20261216T103842Z.kept.json.gz");
    expect((await db.tasks.toArray()).map((t) => t.title)).toEqual(["Here before"]);
  });
});
