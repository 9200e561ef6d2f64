// How soon a change another machine made shows on this one once the folder sync has delivered its
// file: the bench writes into the sync folder as another device would arrive through Syncthing
// (a file written under a temporary name and renamed into place) or through a tool that appends
// in place, and times each delivery until the companion's event stream, which the open window
// follows, announces the task. The aim: at most 1 s. It asserts nothing.
import { randomUUID } from "node:crypto";
import { appendFileSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { listen, startCompanion } from "../e2e/support/companion";
import { row } from "./bench-page";

const folder = mkdtempSync(join(tmpdir(), "zandrel-delivery-"));
const companion = await startCompanion(["--sync-folder", folder]);
const stream = listen(`${companion.base}/events`);
const device = "bench-other-device";
const directory = join(folder, "zandrel-sync", "devices", device);
const segment = join(directory, "segment-000001.jsonl");
let counter = 0;
let log = "";

const stamp = () => `${Date.now().toString(16).padStart(12, "0")}.${(counter++).toString(16).padStart(6, "0")}.${device}`;
const taskLine = (title: string) => JSON.stringify({ op: "new", table: "task", id: randomUUID(), value: { title, status: "not_started", priority: "medium" }, clock: stamp() }) + "\n";

/** Milliseconds from `deliver` until the stream announces the task titled `title`. */
async function timed(title: string, deliver: () => void): Promise<number> {
  const shown = () => stream.events.some((e) => e.name === "task_created" && (e.data as { payload: { title: string } }).payload.title === title);
  const start = performance.now();
  deliver();
  while (!shown()) {
    if (performance.now() - start > 70_000) throw new Error(`${title} was not shown within 70 s`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  return performance.now() - start;
}

function renamedIn(title: string) {
  log += taskLine(title);
  const temporary = join(directory, `.syncthing.segment-000001.jsonl.tmp`);
  writeFileSync(temporary, log);
  renameSync(temporary, segment);
}

const summary = (label: string, times: number[]) => {
  const sorted = [...times].sort((a, b) => a - b);
  row(`${label}: median`, sorted[Math.floor(sorted.length / 2)]!);
  row(`${label}: slowest of ${times.length}`, sorted.at(-1)!);
};

try {
  await new Promise<void>((resolve) => {
    const check = () => (stream.events.some((e) => e.name === "connected") ? resolve() : setTimeout(check, 5));
    check();
  });
  console.log("folder sync: a file delivered into the folder until the event stream shows its task");
  const first = await timed("from a new device", () => {
    mkdirSync(directory, { recursive: true });
    writeFileSync(join(directory, "device.json"), JSON.stringify({ name: "Other" }) + "\n");
    renamedIn("from a new device");
  });
  row("a new device's first file", first);
  const renamed: number[] = [];
  for (let i = 0; i < 20; i++) renamed.push(await timed(`renamed ${i}`, () => renamedIn(`renamed ${i}`)));
  summary("a new version renamed into place", renamed);
  const appended: number[] = [];
  for (let i = 0; i < 20; i++) {
    const title = `appended ${i}`;
    appended.push(
      await timed(title, () => {
        const line = taskLine(title);
        log += line;
        appendFileSync(segment, line);
      }),
    );
  }
  summary("a line appended in place", appended);
} finally {
  stream.close();
  await companion.dispose();
  rmSync(folder, { recursive: true, force: true });
}
