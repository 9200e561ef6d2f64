// A stand-in for the companion server: records every request and streams scripted events.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  path: string;
  contentType?: string;
  body?: unknown;
}

export interface CompanionDouble {
  port: number;
  requests: RecordedRequest[];
  /** What GET /sync answers: a status and a body (an object is sent as JSON, a string as is). */
  snapshot: { status: number; body: unknown };
  /** What GET /api/status answers, in the same form; not recorded among the requests. */
  status: { status: number; body: unknown };
  /** What GET /api/sync-folder answers (sync off unless set), in the same form; not recorded either. */
  syncFolder: { status: number; body: unknown };
  /** Sends one named event to every open stream; `data` is sent as is when it is a string. */
  send(name: string, data: unknown): void;
  /** Resolves once `count` requests have been recorded. */
  waitForRequests(count: number): Promise<RecordedRequest[]>;
  /** Resolves once a stream is open. */
  streamOpened(): Promise<void>;
  /** Resolves once no stream is open. */
  streamsClosed(): Promise<void>;
  close(): Promise<void>;
}

export async function startCompanionDouble(): Promise<CompanionDouble> {
  const streams = new Set<ServerResponse>();
  const requests: RecordedRequest[] = [];
  const waiters: (() => void)[] = [];
  const notify = () => waiters.splice(0).forEach((w) => w());

  const server = createServer(async (req: IncomingMessage, res: ServerResponse) => {
    // Pages served from another origin (the browser tests) may call it.
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.writeHead(204, { "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE", "Access-Control-Allow-Headers": "Content-Type" }).end();
      return;
    }
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const text = Buffer.concat(chunks).toString();
    const path = req.url ?? "/";
    if (req.method === "GET" && path === "/events") {
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache", Connection: "keep-alive" });
      res.write(": open\n\n");
      streams.add(res);
      // The response's end: the request's own "close" came when its body was read.
      res.on("close", () => {
        streams.delete(res);
        notify();
      });
      notify();
      return;
    }
    if (req.method === "GET" && (path === "/sync" || path === "/api/status" || path === "/api/sync-folder")) {
      const { status, body } = path === "/sync" ? double.snapshot : path === "/api/status" ? double.status : double.syncFolder;
      res.writeHead(status, { "Content-Type": "application/json" });
      res.end(typeof body === "string" ? body : JSON.stringify(body));
      if (path === "/sync") requests.push({ method: "GET", path });
      notify();
      return;
    }
    requests.push({
      method: req.method ?? "",
      path,
      contentType: req.headers["content-type"],
      body: text ? JSON.parse(text) : undefined,
    });
    notify();
    res.writeHead(204).end();
  });
  await new Promise<void>((resolve) => server.listen(0, "localhost", resolve));

  const until = (ready: () => boolean) =>
    new Promise<void>((resolve, reject) => {
      const timeout = setTimeout(() => reject(new Error("the companion double waited in vain")), 5000);
      const check = () => (ready() ? (clearTimeout(timeout), resolve()) : waiters.push(check));
      check();
    });

  const double: CompanionDouble = {
    port: (server.address() as AddressInfo).port,
    requests,
    snapshot: { status: 200, body: {} },
    status: { status: 200, body: { server: "zandrel-mcp", listeners: 0 } },
    syncFolder: { status: 200, body: { folder: null, device: { id: "d0".repeat(16), name: "This machine" }, devices: [], lastSync: null, error: null } },
    send(name, data) {
      const text = typeof data === "string" ? data : JSON.stringify(data);
      for (const stream of streams) stream.write(`event: ${name}\ndata: ${text}\n\n`);
    },
    async waitForRequests(count) {
      await until(() => requests.length >= count);
      return requests.slice(0, count);
    },
    streamOpened: () => until(() => streams.size > 0),
    streamsClosed: () => until(() => streams.size === 0),
    close() {
      for (const stream of streams) stream.end();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
  return double;
}
