import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { companionProgram } from "../support/paths";
import { freePort, startProgram, type Started } from "../support/processes";

// A sync folder on a disk that fills up, and one that turns read-only: the companion runs in a
// mount namespace of its own (a user namespace too, so no real root is needed) where the folder
// is a small tmpfs, which the test fills, empties and remounts from inside that namespace.
const namespaces = spawnSync("unshare", ["-rm", "true"]).status === 0;

let folder: string;
let dataHome: string;
let companion: Started;
let base: string;
beforeAll(async () => {
  if (!namespaces) return;
  folder = mkdtempSync(join(tmpdir(), "zandrel-sync-small-disk-"));
  dataHome = mkdtempSync(join(tmpdir(), "zandrel-companion-"));
  const port = await freePort();
  base = `http://localhost:${port}`;
  const script = 'mount -t tmpfs -o size=256k tmpfs "$1" && shift && exec "$@"';
  companion = await startProgram(
    "unshare",
    ["-rm", "sh", "-c", script, "sh", folder, companionProgram, "--http-only", "--port", String(port), "--sync-folder", folder],
    /serving/,
    { ...process.env, XDG_DATA_HOME: dataHome },
  );
});
afterAll(async () => {
  await companion?.stop();
  for (const path of [folder, dataHome]) if (path) rmSync(path, { recursive: true, force: true });
});

/** Runs a shell command in the companion's namespaces, where the small disk is mounted. */
function inside(command: string) {
  const run = spawnSync("nsenter", ["-t", String(companion.process.pid), "-U", "-m", "--preserve-credentials", "sh", "-c", command, "sh", folder]);
  return run.status;
}
/** The folder as the companion sees it. */
const seen = () => `/proc/${companion.process.pid}/root${folder}`;
function logText() {
  const devices = join(seen(), "zandrel-sync", "devices");
  return readdirSync(devices)
    .flatMap((device) => readdirSync(join(devices, device)).filter((name) => name.startsWith("segment-")).map((name) => join(devices, device, name)))
    .map((path) => readFileSync(path, "utf8"))
    .join("");
}
const call = async (method: string, path: string, body?: unknown) => {
  const response = await fetch(`${base}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
  return response.json();
};
const syncError = async () => (await call("GET", "/api/sync-folder")).error;
const titles = async () => ((await call("GET", "/api/tasks")) as { title: string }[]).map((t) => t.title);

describe.skipIf(!namespaces)("a sync folder that cannot take more", () => {
  it.each([
    ["a full disk", 'dd if=/dev/zero of="$1/ballast" bs=4k 2>/dev/null; true', 'rm "$1/ballast"', "The disk of the sync folder is full"],
    ["a read-only folder", 'mount -o remount,ro "$1"', 'mount -o remount,rw "$1"', "The sync folder is not writable"],
  ])("%s is said in words, local changes are kept, and they are written once it can take them", async (_, fail, mend, words) => {
    expect(await syncError()).toBeNull();
    expect(inside(fail)).toBe(0);
    const made = [`first on ${words}`, `second on ${words}`];
    for (const title of made) expect(await call("POST", "/api/tasks", { title })).toMatchObject({ title });
    await expect.poll(syncError, { timeout: 15_000 }).toBe(words);
    expect(await titles()).toEqual(expect.arrayContaining(made));
    expect(logText()).not.toContain(made[0]);

    expect(inside(mend)).toBe(0);
    expect(await call("POST", "/api/sync-folder/now")).toMatchObject({ error: null, lastSync: expect.any(String) });
    for (const title of made) expect(logText()).toContain(`"title":"${title}"`);
  });
});
