import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { StdioClient } from "../support/mcp-client";
import { companionProgram } from "../support/paths";
import { freePort, startProgram, type Started } from "../support/processes";

// zandrel-mcp as the first program to start on a user's data: the window's companion, or the one
// an assistant starts on standard input before the window ever ran.
const homes: string[] = [];
const running: Started[] = [];
afterEach(async () => {
  await Promise.all(running.splice(0).map((started) => started.stop()));
  for (const home of homes.splice(0)) rmSync(home, { recursive: true, force: true });
});

function freshHome(): { home: string; folder: string } {
  const home = mkdtempSync(join(tmpdir(), "zandrel-data-folder-"));
  homes.push(home);
  return { home, folder: join(home, "com.orvenhal.zandrel") };
}

const modeOf = (path: string) => (statSync(path).mode & 0o7777).toString(8);
const modesIn = (folder: string) =>
  Object.fromEntries(["", "companion.sqlite", "companion.sqlite-wal", "companion.sqlite-shm", "companion.id"].map((name) => [name || ".", modeOf(join(folder, name))]));
const privateModes = { ".": "700", "companion.sqlite": "600", "companion.sqlite-wal": "600", "companion.sqlite-shm": "600", "companion.id": "600" };

async function serve(home: string): Promise<number> {
  const port = await freePort();
  running.push(await startProgram(companionProgram, ["--http-only", "--port", String(port)], /serving/, { ...process.env, XDG_DATA_HOME: home }));
  return port;
}
const instanceOf = async (port: number) => ((await (await fetch(`http://localhost:${port}/api/status`)).json()) as { instance: string }).instance;

describe("the data folder when zandrel-mcp starts first", () => {
  it("makes it 0700 with 0600 files, and answers the id it keeps there across restarts", async () => {
    const { home, folder } = freshHome();
    const port = await serve(home);
    // The store is written once before its -wal and -shm are all there.
    await fetch(`http://localhost:${port}/api/tasks`, { method: "POST", body: JSON.stringify({ title: "first" }) });
    expect(modesIn(folder)).toEqual(privateModes);
    const id = readFileSync(join(folder, "companion.id"), "utf8").trim();
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    expect(await instanceOf(port)).toBe(id);

    await running.pop()!.stop();
    expect(await instanceOf(await serve(home))).toBe(id);
    // Another data folder's companion has another id.
    expect(await instanceOf(await serve(freshHome().home))).not.toBe(id);
  });

  it("tightens a folder made 0755 and a database made 0644 by an earlier version", async () => {
    const { home, folder } = freshHome();
    mkdirSync(folder, { mode: 0o755 });
    chmodSync(folder, 0o755);
    for (const name of ["companion.sqlite", "companion.sqlite-wal", "companion.sqlite-shm"]) writeFileSync(join(folder, name), "", { mode: 0o644 });
    await serve(home);
    expect(modesIn(folder)).toEqual(privateModes);
  });

  it("does the same when an assistant starts it on standard input, and the window's companion then answers the id it made", async () => {
    const { home, folder } = freshHome();
    const client = new StdioClient({ XDG_DATA_HOME: home });
    await client.call("create_tasks", { tasks: [{ title: "From an assistant" }] });
    expect(modesIn(folder)).toEqual(privateModes);
    const id = readFileSync(join(folder, "companion.id"), "utf8").trim();
    expect(await client.close()).toBe(0);
    expect(await instanceOf(await serve(home))).toBe(id);
  });
});
