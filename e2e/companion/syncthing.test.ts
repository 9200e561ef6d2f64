import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startCompanion, type Companion } from "../support/companion";
import { freePort, startProgram, type Started } from "../support/processes";

// Two real Syncthing instances on loopback carry the folder between two companions, as between two
// machines: no discovery, relays or NAT; each knows the other's address and id.
interface Side {
  home: string;
  folder: string;
  id: string;
  port: number;
  syncthing?: Started;
  companion?: Companion;
}

let root: string;
const sides: Side[] = [];

function config(self: Side, other: Side): string {
  return `<configuration version="36">
  <folder id="zandrel" label="zandrel" path="${self.folder}" type="sendreceive" rescanIntervalS="10" fsWatcherEnabled="true" fsWatcherDelayS="1">
    <device id="${self.id}"></device>
    <device id="${other.id}"></device>
  </folder>
  <device id="${self.id}" name="self"><address>dynamic</address></device>
  <device id="${other.id}" name="other"><address>tcp://127.0.0.1:${other.port}</address></device>
  <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:${self.port}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <crashReportingEnabled>false</crashReportingEnabled>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <startBrowser>false</startBrowser>
  </options>
</configuration>
`;
}

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "zandrel-syncthing-"));
  for (const name of ["desk", "laptop"]) {
    const home = join(root, name, "syncthing");
    const folder = join(root, name, "Sync");
    mkdirSync(join(folder, ".stfolder"), { recursive: true });
    const generated = spawnSync("syncthing", ["generate", "--home", home], { encoding: "utf8", env: { ...process.env, STNODEFAULTFOLDER: "1" } });
    // It names the new device on standard error.
    const id = `${generated.stdout}${generated.stderr}`.match(/Device ID: (\S+)/)![1]!;
    sides.push({ home, folder, id, port: await freePort() });
  }
  for (const [self, other] of [[sides[0]!, sides[1]!], [sides[1]!, sides[0]!]] as const) {
    writeFileSync(join(self.home, "config.xml"), config(self, other));
    self.syncthing = await startProgram("syncthing", ["serve", "--home", self.home, "--no-browser", "--no-restart"], /My ID/, {
      ...process.env,
      STNODEFAULTFOLDER: "1",
      STNOUPGRADE: "1",
    });
    self.companion = await startCompanion(["--sync-folder", self.folder]);
  }
}, 60_000);

afterAll(async () => {
  for (const side of sides) {
    await side.companion?.dispose();
    await side.syncthing?.stop();
  }
  rmSync(root, { recursive: true, force: true });
});

describe("two companions whose folders Syncthing carries", () => {
  it("brings a task made on one to the other", async () => {
    const [desk, laptop] = [sides[0]!.companion!, sides[1]!.companion!];
    const made = await fetch(`${desk.base}/api/tasks`, { method: "POST", body: JSON.stringify({ title: "Carried by Syncthing" }) });
    expect(made.status).toBe(201);
    await expect
      .poll(async () => ((await (await fetch(`${laptop.base}/api/tasks`)).json()) as { title: string }[]).map((t) => t.title), {
        timeout: 90_000,
        interval: 500,
      })
      .toContain("Carried by Syncthing");
  }, 120_000);
});
