import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { companionProgram } from "./paths";
import { freePort, startProgram } from "./processes";

export interface Companion {
  readonly port: number;
  readonly base: string;
  /** The data home it keeps its SQLite file under; kept across `restart`. */
  readonly dataHome: string;
  /** The running process's id. */
  readonly pid: number;
  restart(): Promise<void>;
  stop(): Promise<void>;
  /** Starts it again after `stop`, on the same port and data. */
  start(): Promise<void>;
  /** Stops it and removes its data. */
  dispose(): Promise<void>;
}

/** Our zandrel-mcp with a data home of its own, on a free port unless `port` names one. */
export async function startCompanion(extraArgs: string[] = [], env: NodeJS.ProcessEnv = {}, givenPort?: number): Promise<Companion> {
  const port = givenPort ?? (await freePort());
  const dataHome = mkdtempSync(join(tmpdir(), "zandrel-companion-"));
  const launch = () =>
    startProgram(companionProgram, ["--http-only", "--port", String(port), ...extraArgs], /serving/, { ...process.env, ...env, XDG_DATA_HOME: dataHome });
  let running = await launch();
  return {
    port,
    base: `http://localhost:${port}`,
    dataHome,
    get pid() {
      return running.process.pid!;
    },
    async restart() {
      await running.stop();
      running = await launch();
    },
    stop: () => running.stop(),
    async start() {
      running = await launch();
    },
    async dispose() {
      await running.stop();
      rmSync(dataHome, { recursive: true, force: true });
    },
  };
}

/** Reads a Server-Sent Events stream, collecting its events until `close`. */
export function listen(url: string, headers: Record<string, string> = {}) {
  const events: { name: string; data: unknown }[] = [];
  const controller = new AbortController();
  const opened = fetch(url, { headers, signal: controller.signal }).then((response) => {
    // Reads in the background until `close` aborts the request.
    void (async () => {
      const decoder = new TextDecoder();
      let buffer = "";
      try {
        for await (const chunk of response.body as unknown as AsyncIterable<Uint8Array>) {
          buffer += decoder.decode(chunk, { stream: true });
          let end;
          while ((end = buffer.indexOf("\n\n")) >= 0) {
            const block = buffer.slice(0, end);
            buffer = buffer.slice(end + 2);
            const name = block.match(/^event: (.*)$/m)?.[1];
            const data = block.match(/^data: (.*)$/m)?.[1];
            if (name) events.push({ name, data: data === undefined ? undefined : JSON.parse(data) });
          }
        }
      } catch {
        // closed by `close`
      }
    })();
    return response;
  });
  return { events, opened, close: () => controller.abort() };
}
