// The companion under load: 1 client, then 100 at once, each sending requests back to back for
// LOAD_BENCH_SECONDS (60 by default), a mix of reads and writes, each on a connection of its own
// (the companion closes every connection after answering). It prints requests per second, the
// median and 99th-percentile latency, the resident memory at the start and the end, the open
// descriptors at the end, and requests that failed. It asserts nothing.
import { readdirSync, readFileSync } from "node:fs";
import { request } from "node:http";
import { startCompanion } from "../e2e/support/companion";

const seconds = Number(process.env.LOAD_BENCH_SECONDS ?? 60);
const residentMiB = (pid: number) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))![1]) / 1024;
const descriptors = (pid: number) => readdirSync(`/proc/${pid}/fd`).length;

function send(port: number, method: string, path: string, body?: unknown): Promise<boolean> {
  return new Promise((resolve) => {
    const text = body === undefined ? "" : JSON.stringify(body);
    const headers = { Host: `localhost:${port}`, "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text) };
    const sent = request({ host: "127.0.0.1", port, path, method, agent: false, headers }, (response) =>
      response.resume().on("end", () => resolve(response.statusCode! < 400)),
    );
    sent.on("error", () => resolve(false));
    sent.end(text);
  });
}

const companion = await startCompanion();
const { port } = companion;
const taskIds: number[] = [];
for (let i = 0; i < 50; i++) {
  const response = await fetch(`${companion.base}/api/tasks`, { method: "POST", body: JSON.stringify({ title: `Load ${i}`, description: "x".repeat(500) }) });
  taskIds.push(((await response.json()) as { id: number }).id);
}

// Reads and writes, two to one: a task, the status, a change of a task, an activity entry.
function oneRequest(n: number): Promise<boolean> {
  const id = taskIds[n % taskIds.length]!;
  switch (n % 6) {
    case 0:
    case 3:
      return send(port, "GET", `/api/tasks/${id}`);
    case 1:
    case 4:
      return send(port, "GET", "/api/status");
    case 2:
      return send(port, "PATCH", `/api/tasks/${id}`, { description: `changed ${n}` });
    default:
      return send(port, "POST", "/api/activity", { action: "load", title: `entry ${n}` });
  }
}

async function load(clients: number) {
  const rssStart = residentMiB(companion.pid);
  const latencies: number[] = [];
  let failed = 0;
  let counter = 0;
  const end = performance.now() + seconds * 1000;
  await Promise.all(
    Array.from({ length: clients }, async () => {
      while (performance.now() < end) {
        const start = performance.now();
        if (!(await oneRequest(counter++))) failed++;
        latencies.push(performance.now() - start);
      }
    }),
  );
  latencies.sort((a, b) => a - b);
  const at = (q: number) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))]!;
  return {
    clients,
    "requests/s": Math.round(latencies.length / seconds),
    "p50 ms": at(0.5).toFixed(2),
    "p99 ms": at(0.99).toFixed(2),
    "RSS start MiB": rssStart.toFixed(1),
    "RSS end MiB": residentMiB(companion.pid).toFixed(1),
    "open descriptors at the end": descriptors(companion.pid),
    failed,
  };
}

try {
  console.log(`companion under load, ${seconds} s each`);
  console.table([await load(1), await load(100)]);
} finally {
  await companion.dispose();
}
