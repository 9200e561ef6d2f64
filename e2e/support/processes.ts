import { rmSync } from "node:fs";
import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";

export interface Started {
  process: ChildProcess;
  stop(): Promise<void>;
}

/** Starts a program and resolves once its output matches `ready` (at once when `ready` is null). */
export function startProgram(
  command: string,
  args: string[],
  ready: RegExp | null,
  env: NodeJS.ProcessEnv = process.env,
): Promise<Started & { match: RegExpMatchArray }> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = ready && output.match(ready);
      if (match) resolve({ process: child, match, stop: () => stopProcess(child) });
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    if (!ready) child.once("spawn", () => resolve({ process: child, match: [] as unknown as RegExpMatchArray, stop: () => stopProcess(child) }));
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`${command} ended (${code}) before it was ready:\n${output}`)));
  });
}

export function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port"))));
    });
  });
}

export async function waitUntil<T>(probe: () => Promise<T | undefined> | T | undefined, what: string, timeoutMs = 30_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Removes a test's storage home. The web view's processes may still be writing their caches for a
 * few seconds after the program was closed, so a directory that refills is tried again.
 */
export async function removeTestHome(path: string, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      rmSync(path, { recursive: true, force: true });
      return;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((r) => setTimeout(r, 300));
    }
  }
}
