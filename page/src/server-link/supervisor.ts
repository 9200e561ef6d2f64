// Keeps the companion server running as a child of the native host: started with the port,
// logged, started again 2 seconds after it ends or fails to start, stopped when its run is torn
// down. A run lives from its start until the port changes or the frame unmounts.
import type { Child, Command } from "../native/shell";

export const restartDelayMs = 2000;
export const serverScopeName = "zandrel-server";
export const serverProgram = "zandrel-mcp";

export interface SupervisorEnvironment {
  nativeHost: boolean;
  /** Loads the page side of the host's child-process service. */
  loadShell(): Promise<{ Command: Pick<typeof Command, "create"> }>;
}

interface Run {
  readonly port: number;
  cancelled: boolean;
}

export class ServerSupervisor {
  private active = false;
  /** The current child and the run that started it: a late end of an older run's child leaves it alone. */
  private current: { run: Run; child: Child } | undefined;

  constructor(private readonly environment: SupervisorEnvironment) {}

  /** Starts a run for `port`; the returned function tears it down. */
  start(port: number): () => void {
    const run: Run = { port, cancelled: false };
    this.active = true;
    if (this.environment.nativeHost) void this.attempt(run);
    return () => this.tearDown(run);
  }

  private live(run: Run): boolean {
    return !run.cancelled && this.active;
  }

  private retryLater(run: Run): void {
    if (this.live(run)) setTimeout(() => void this.attempt(run), restartDelayMs);
  }

  private async attempt(run: Run): Promise<void> {
    if (!this.live(run)) return;
    try {
      const { Command } = await this.environment.loadShell();
      const port = String(run.port);
      console.log("[useServer] spawning:", serverProgram, "--http-only --port", port);
      const command = Command.create(serverScopeName, ["--http-only", "--port", port]);
      command.on("close", ({ code }) => {
        console.log(`[useServer] server exited code=${code}`);
        if (this.current?.run === run) this.current = undefined;
        this.retryLater(run);
      });
      command.on("error", (error) => console.error("[useServer] error:", error));
      command.stdout.on("data", (line) => console.log("[useServer:out]", line));
      command.stderr.on("data", (line) => console.warn("[useServer:err]", line));
      const child = await command.spawn();
      if (run.cancelled) {
        // Its run was torn down while it started: nobody would ever stop it otherwise.
        void child.kill().catch(() => undefined);
        return;
      }
      this.current = { run, child };
      console.log("[useServer] spawned pid:", child.pid);
    } catch (error) {
      console.error("[useServer] spawn failed:", error);
      this.retryLater(run);
    }
  }

  private tearDown(run: Run): void {
    run.cancelled = true;
    this.active = false;
    if (this.current?.run === run) {
      void this.current.child.kill().catch(() => undefined);
      this.current = undefined;
    }
  }
}
