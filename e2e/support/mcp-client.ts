import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import { companionProgram } from "./paths";

export interface RpcError {
  code: number;
  message: string;
  data?: unknown;
}
export interface RpcAnswer {
  result?: Record<string, unknown>;
  error?: RpcError;
}

/** The `_meta` a 2026-07-28 request carries. */
export const statelessMeta = (revision = "2026-07-28") => ({
  "io.modelcontextprotocol/protocolVersion": revision,
  "io.modelcontextprotocol/clientCapabilities": {},
  "io.modelcontextprotocol/clientInfo": { name: "e2e-assistant", version: "1.0.0" },
});

/** A small MCP client of zandrel-mcp on standard input and output: one JSON-RPC message per line. */
export class StdioClient {
  readonly process: ChildProcess;
  /** Every line the server wrote to standard output. */
  readonly lines: string[] = [];
  stderr = "";
  private nextId = 1;
  private readonly waiting = new Map<number | string, (answer: RpcAnswer) => void>();
  readonly exited: Promise<number | null>;

  constructor(env: NodeJS.ProcessEnv, args: string[] = []) {
    this.process = spawn(companionProgram, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "pipe"] });
    this.exited = new Promise((resolve) => this.process.once("exit", (code) => resolve(code)));
    this.process.stderr!.on("data", (chunk: Buffer) => (this.stderr += chunk.toString()));
    createInterface({ input: this.process.stdout! }).on("line", (line) => {
      this.lines.push(line);
      const message = JSON.parse(line) as { id?: number | string } & RpcAnswer;
      if (message.id !== undefined) this.waiting.get(message.id)?.(message);
      this.waiting.delete(message.id!);
    });
  }

  request(method: string, params: Record<string, unknown> = {}): Promise<RpcAnswer> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.send({ jsonrpc: "2.0", id, method, params });
    });
  }

  notify(method: string, params: Record<string, unknown> = {}) {
    this.send({ jsonrpc: "2.0", method, params });
  }

  sendLine(line: string) {
    this.process.stdin!.write(`${line}\n`);
  }

  /** The structured result of a tool call that succeeded; fails with the tool's sentence otherwise. */
  async call(name: string, args: Record<string, unknown>, meta?: Record<string, unknown>): Promise<Record<string, unknown>> {
    const answer = await this.toolAnswer(name, args, meta);
    if (answer.isError) throw new Error(`${name} refused: ${answer.content[0]!.text}`);
    return answer.structuredContent!;
  }

  async toolAnswer(name: string, args: Record<string, unknown>, meta?: Record<string, unknown>) {
    const answer = await this.request("tools/call", { name, arguments: args, ...(meta ? { _meta: meta } : {}) });
    if (answer.error) throw new Error(`${name}: ${answer.error.message}`);
    return answer.result as { isError: boolean; content: { type: string; text: string }[]; structuredContent?: Record<string, unknown> };
  }

  /** Ends the input; the server ends with it. */
  async close(): Promise<number | null> {
    this.process.stdin!.end();
    return this.exited;
  }

  private send(message: unknown) {
    this.sendLine(JSON.stringify(message));
  }
}

/** One MCP message over the Streamable HTTP transport at `url`. */
export async function postMcp(url: string, message: unknown, headers: Record<string, string> = {}) {
  const response = await fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json, text/event-stream", ...headers },
    body: JSON.stringify(message),
  });
  const text = await response.text();
  return { status: response.status, body: text ? (JSON.parse(text) as RpcAnswer) : undefined };
}
