import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TerminatedPayload } from "../native/shell";
import { ServerSupervisor } from "./supervisor";

/** A stand-in for the host's child-process service that records every start and kill. */
function fakeShell() {
  const started: { args: string[]; close(payload: TerminatedPayload): void; killed: boolean }[] = [];
  let failNext: Error | undefined;
  let gate: Promise<void> | undefined;
  let pid = 100;
  const shell = {
    Command: {
      create(program: string, args: string | string[]) {
        expect(program).toBe("zandrel-server");
        const listeners: Record<string, ((p: never) => void)[]> = {};
        const command = {
          on(name: string, listener: (p: never) => void) {
            (listeners[name] ??= []).push(listener);
            return command;
          },
          stdout: { on: () => undefined },
          stderr: { on: () => undefined },
          async spawn() {
            await gate;
            if (failNext) {
              const error = failNext;
              failNext = undefined;
              throw error;
            }
            const entry = { args: args as string[], close: (p: TerminatedPayload) => listeners.close?.forEach((l) => l(p as never)), killed: false };
            started.push(entry);
            const child = { pid: ++pid, kill: async () => void (entry.killed = true), write: async () => undefined };
            return child;
          },
        };
        return command as never;
      },
    },
  };
  return {
    shell,
    started,
    failOnce: (error: Error) => (failNext = error),
    /** Holds every spawn until the returned function is called. */
    holdSpawns: () => {
      let release!: () => void;
      gate = new Promise<void>((resolve) => (release = resolve));
      return release;
    },
  };
}

describe("ServerSupervisor", () => {
  let log: ReturnType<typeof vi.spyOn>;
  let errors: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("starts one server with the port, and again 2 seconds after each exit", async () => {
    const { shell, started } = fakeShell();
    new ServerSupervisor({ nativeHost: true, loadShell: async () => shell }).start(3456);
    await vi.waitFor(() => expect(started).toHaveLength(1));
    expect(started[0]!.args).toEqual(["--http-only", "--port", "3456"]);
    expect(log).toHaveBeenCalledWith("[useServer] spawning:", "zandrel-mcp", "--http-only --port", "3456");
    expect(log).toHaveBeenCalledWith("[useServer] spawned pid:", 101);

    started[0]!.close({ code: 1, signal: null });
    expect(log).toHaveBeenCalledWith("[useServer] server exited code=1");
    await vi.advanceTimersByTimeAsync(1999);
    expect(started).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(started).toHaveLength(2);
    started[1]!.close({ code: null, signal: 9 });
    expect(log).toHaveBeenCalledWith("[useServer] server exited code=null");
  });

  it("logs a failed start and tries again every 2 seconds", async () => {
    const { shell, started, failOnce } = fakeShell();
    failOnce(new Error("Failed to execute child process “zandrel-mcp” (No such file or directory)"));
    new ServerSupervisor({ nativeHost: true, loadShell: async () => shell }).start(3456);
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith("[useServer] spawn failed:", expect.any(Error)));
    expect(started).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(started).toHaveLength(1);
  });

  it("on a port change kills the old server, starts one on the new port, and ignores the old one's late exit", async () => {
    const { shell, started } = fakeShell();
    const supervisor = new ServerSupervisor({ nativeHost: true, loadShell: async () => shell });
    const stop = supervisor.start(3456);
    await vi.waitFor(() => expect(started).toHaveLength(1));
    stop();
    expect(started[0]!.killed).toBe(true);
    const stopNew = supervisor.start(4000);
    await vi.waitFor(() => expect(started).toHaveLength(2));
    expect(started[1]!.args).toEqual(["--http-only", "--port", "4000"]);

    started[0]!.close({ code: null, signal: 15 });
    await vi.advanceTimersByTimeAsync(5000);
    expect(started).toHaveLength(2);
    stopNew();
    expect(started[1]!.killed).toBe(true);
  });

  it("kills a server whose start completes after its run was torn down", async () => {
    const { shell, started, holdSpawns } = fakeShell();
    const release = holdSpawns();
    const stop = new ServerSupervisor({ nativeHost: true, loadShell: async () => shell }).start(3456);
    await vi.advanceTimersByTimeAsync(0);
    stop();
    release();
    await vi.waitFor(() => expect(started).toHaveLength(1));
    await vi.waitFor(() => expect(started[0]!.killed).toBe(true));
  });

  it("does nothing and logs nothing outside the native host", async () => {
    const loadShell = vi.fn();
    new ServerSupervisor({ nativeHost: false, loadShell }).start(3456);
    await vi.advanceTimersByTimeAsync(5000);
    expect(loadShell).not.toHaveBeenCalled();
    expect(log).not.toHaveBeenCalled();
  });
});
