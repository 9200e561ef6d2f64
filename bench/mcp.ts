// MCP tool calls, timed: list_tasks over 10,000 tasks (a first page of 50 with no filter, and a
// text search that reads every task) and start_timer, each over standard input and over HTTP at
// /mcp. Each call is timed from the request sent to the answer read; it prints the median and the
// 99th percentile of MCP_BENCH_CALLS calls (200 by default). It asserts nothing.
import { startCompanion } from "../e2e/support/companion";
import { postMcp, StdioClient } from "../e2e/support/mcp-client";

const calls = Number(process.env.MCP_BENCH_CALLS ?? 200);
const taskCount = 10_000;

const percentile = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]!;
function report(label: string, times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`${label.padEnd(44)} p50 ${percentile(sorted, 50).toFixed(2).padStart(7)} ms   p99 ${percentile(sorted, 99).toFixed(2).padStart(7)} ms`);
}

async function timed(run: (i: number) => Promise<unknown>) {
  const times: number[] = [];
  for (let i = 0; i < calls; i++) {
    const start = performance.now();
    await run(i);
    times.push(performance.now() - start);
  }
  return times;
}

const companion = await startCompanion();
const stdio = new StdioClient({ XDG_DATA_HOME: companion.dataHome });
for (let made = 0; made < taskCount; made += 100) {
  const tasks = Array.from({ length: 100 }, (_, i) => ({ title: `Task ${made + i}`, description: "Some words of description. ".repeat(8), tags: ["bench"] }));
  await stdio.call("create_tasks", { tasks });
}
// Tasks whose timers the runs start: a fresh one for every call.
const fresh = (first: number) => Array.from({ length: calls }, (_, i) => first + i);

const http = (name: string, args: Record<string, unknown>) =>
  postMcp(`${companion.base}/mcp`, { jsonrpc: "2.0", id: 1, method: "tools/call", params: { name, arguments: args } }).then((answer) => {
    if (answer.body?.error || (answer.body?.result as { isError?: boolean })?.isError) throw new Error(`${name} failed: ${JSON.stringify(answer.body)}`);
  });

console.log(`${taskCount} tasks, ${calls} calls each`);
report("list_tasks, first page, standard input", await timed(() => stdio.call("list_tasks", {})));
report("list_tasks, first page, HTTP", await timed(() => http("list_tasks", {})));
report("list_tasks, text in none (all read), stdin", await timed(() => stdio.call("list_tasks", { text: "nowhere" })));
report("list_tasks, text in none (all read), HTTP", await timed(() => http("list_tasks", { text: "nowhere" })));
const viaStdio = fresh(1);
report("start_timer, standard input", await timed((i) => stdio.call("start_timer", { task_id: viaStdio[i] })));
const viaHttp = fresh(1 + calls);
report("start_timer, HTTP", await timed((i) => http("start_timer", { task_id: viaHttp[i] })));

await stdio.close();
await companion.dispose();
