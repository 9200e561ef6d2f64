// @vitest-environment jsdom
import { renderHook, waitFor } from "@testing-library/react";
import { beforeAll, describe, expect, it, vi } from "vitest";
// The bridge the native host installs, run against a stand-in host that answers `backup|watch`.
import script from "../../../host/src/bridge/bridge.js?raw";
import { db } from "../store/db";
import { resetDatabase } from "../test/fixtures";
import { useBackupFailures } from "./backup-failures";
import { toast } from "./toast";

vi.mock("./toast", () => ({ toast: { error: vi.fn(), success: vi.fn(), info: vi.fn(), plain: vi.fn() } }));

interface Bridge {
  deliver(id: number, message: unknown): void;
}
const watched: string[] = [];

beforeAll(() => {
  const postMessage = async (text: string) => {
    const { cmd, args } = JSON.parse(text) as { cmd: string; args: { onEvent?: string } };
    if (cmd === "plugin:backup|watch") watched.push(args.onEvent!);
    return JSON.stringify(null);
  };
  Object.assign(window, { webkit: { messageHandlers: { zandrel: { postMessage } } } });
  new Function("window", "console", script)(window, console);
});

const bridge = () => (window as unknown as { __ZANDREL_BRIDGE__: Bridge }).__ZANDREL_BRIDGE__;

describe("the host's daily backups in the window", () => {
  it("shows a failed one as a toast and an activity entry with the reason, once however many screens listen", async () => {
    await resetDatabase();
    const frames = [renderHook(useBackupFailures), renderHook(useBackupFailures)];
    frames[1]!.unmount();
    await waitFor(() => expect(watched).toHaveLength(1));
    const channel = Number(watched[0]!.replace("__CHANNEL__:", ""));

    const reason = "Failed to write file “zandrel-20261216T103842Z.json.gz.8K2QZ1”: fwrite() failed: No space left on device";
    bridge().deliver(channel, { index: 0, message: { event: "written", name: "zandrel-20261215T103842Z.json.gz", createdAt: "2026-12-15T10:38:42Z" } });
    bridge().deliver(channel, { index: 1, message: { event: "failed", reason } });
    await waitFor(async () => expect(await db.activityLogs.toArray()).toHaveLength(1));
    const [entry] = await db.activityLogs.toArray();
    expect(entry).toMatchObject({ action: "backup_failed", title: "Automatic backup failed", detail: reason, entityType: "system" });
    expect(vi.mocked(toast.error).mock.calls).toEqual([[`Backup failed: ${reason}`]]);

    // Once the frame is gone, nothing more is reported.
    frames[0]!.unmount();
    bridge().deliver(channel, { index: 2, message: { event: "failed", reason: "again" } });
    await Promise.resolve();
    expect(vi.mocked(toast.error)).toHaveBeenCalledTimes(1);
    expect(watched).toHaveLength(1);
  });
});
