import { execFileSync, spawnSync } from "node:child_process";
import { accessSync, constants, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { repositoryRoot } from "../support/paths";

// `make install` into a fresh prefix: what a desktop needs to list, start and show Zandrel.
const prefix = mkdtempSync(join(tmpdir(), "zandrel-install-"));
afterAll(() => rmSync(prefix, { recursive: true, force: true }));

const id = "com.orvenhal.zandrel";

/** Width and height from a PNG's header. */
function pngSize(path: string): [number, number] {
  const header = readFileSync(path).subarray(0, 24);
  expect(header.subarray(1, 4).toString("latin1")).toBe("PNG");
  return [header.readUInt32BE(16), header.readUInt32BE(20)];
}

describe("make install", () => {
  it("installs both programs, the desktop entry, the AppStream metadata and the icons under PREFIX", () => {
    const make = spawnSync("make", ["install", `PREFIX=${prefix}`], { cwd: repositoryRoot, encoding: "utf8" });
    expect(make.status, make.stderr).toBe(0);

    for (const program of ["zandrel", "zandrel-mcp"]) accessSync(join(prefix, "bin", program), constants.X_OK);

    const entry = readFileSync(join(prefix, "share/applications", `${id}.desktop`), "utf8");
    expect(entry).toMatch(/^Exec=zandrel$/m);
    expect(entry).toMatch(new RegExp(`^Icon=${id}$`, "m"));

    const metainfo = readFileSync(join(prefix, "share/metainfo", `${id}.metainfo.xml`), "utf8");
    expect(metainfo).toContain(`<launchable type="desktop-id">${id}.desktop</launchable>`);
    // The release is the project's version, stamped at build time.
    const version = readFileSync(join(repositoryRoot, "host/CMakeLists.txt"), "utf8").match(/project\(zandrel VERSION ([\d.]+)/)![1];
    expect(metainfo).toMatch(new RegExp(`<release version="${version!.replaceAll(".", "\\.")}" date="\\d{4}-\\d{2}-\\d{2}"/>`));
    const validated = spawnSync("appstreamcli", ["validate", "--no-net", join(prefix, "share/metainfo", `${id}.metainfo.xml`)], { encoding: "utf8" });
    expect(validated.status, validated.stdout).toBe(0);

    const icons = join(prefix, "share/icons/hicolor");
    expect(readFileSync(join(icons, "scalable/apps", `${id}.svg`), "utf8")).toContain("<svg");
    for (const size of [48, 64, 128, 256]) expect(pngSize(join(icons, `${size}x${size}/apps`, `${id}.png`))).toEqual([size, size]);
  });

  // Builds both programs once more, without tests: minutes on two cores.
  it("make deb packages both programs and the desktop files under /usr, with the libraries they link as dependencies", { timeout: 1_200_000 }, () => {
    const make = spawnSync("make", ["deb"], { cwd: repositoryRoot, encoding: "utf8" });
    expect(make.status, make.stderr).toBe(0);
    const built = join(repositoryRoot, "build/deb");
    const deb = join(built, readdirSync(built).find((name) => /^zandrel_.*\.deb$/.test(name))!);
    const field = (name: string) => execFileSync("dpkg-deb", ["-f", deb, name], { encoding: "utf8" }).trim();
    expect(field("Package")).toBe("zandrel");
    expect(field("Section")).toBe("utils");
    expect(field("Homepage")).toMatch(/^https:\/\//);
    expect(field("Maintainer")).toMatch(/<.+@.+>/);
    for (const library of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsoup-3.0-0", "libsqlite3-0", "libbrotli1"]) expect(field("Depends")).toContain(library);

    const files = execFileSync("dpkg-deb", ["--contents", deb], { encoding: "utf8" })
      .split("\n")
      .map((line) => line.split(/\s+/).at(-1)!);
    expect(files).toEqual(
      expect.arrayContaining([
        "./usr/bin/zandrel",
        "./usr/bin/zandrel-mcp",
        `./usr/share/applications/${id}.desktop`,
        `./usr/share/metainfo/${id}.metainfo.xml`,
        `./usr/share/icons/hicolor/scalable/apps/${id}.svg`,
        ...[48, 64, 128, 256].map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/${id}.png`),
      ]),
    );
    // Nothing of the tests or the benchmarks.
    expect(files.filter((file) => /webdriver|bench|serve_page|test/.test(file))).toEqual([]);
  });
});
