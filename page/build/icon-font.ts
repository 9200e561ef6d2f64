import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { collectIconNames } from "./icon-names";

const require = createRequire(import.meta.url);
const servedPath = "/material-symbols.ttf";
const sources = fileURLToPath(new URL("../src", import.meta.url));
const subsetScript = fileURLToPath(new URL("./subset-icons.py", import.meta.url));

/**
 * The icon font as TrueType, holding only the icons the code names (the full font is over 10 MB).
 * Fails when the code names an icon the font does not have.
 */
export async function iconSubset(): Promise<Uint8Array> {
  const names = collectIconNames(sources);
  const { decompress } = require("wawoff2") as { decompress: (b: Uint8Array) => Promise<Uint8Array> };
  const woff2 = await readFile(require.resolve("material-symbols/material-symbols-outlined.woff2"));
  const work = await mkdtemp(join(tmpdir(), "zandrel-icons-"));
  try {
    const [full, subset] = [join(work, "full.ttf"), join(work, "subset.ttf")];
    await writeFile(full, await decompress(woff2));
    await new Promise<void>((resolve, reject) => {
      // Debian's Python, which has fontTools (python3-fonttools).
      const child = execFile("/usr/bin/python3", [subsetScript, full, subset], (error, _stdout, stderr) => {
        if (!error) return resolve();
        const missing = stderr.trim().split("\n").filter((name) => names.has(name));
        reject(
          new Error(
            error.code === 2 && missing.length
              ? `The icon font has no icon named ${missing.map((name) => `"${name}" (${names.get(name)})`).join(", ")}`
              : `Subsetting the icon font failed: ${stderr.trim() || error.message}`,
          ),
        );
      });
      child.stdin!.end(JSON.stringify([...names.keys()]));
    });
    return await readFile(subset);
  } finally {
    await rm(work, { recursive: true, force: true });
  }
}

export function iconFont(): Plugin {
  return {
    name: "zandrel-icon-font",
    configureServer(server) {
      server.middlewares.use(servedPath, (_req, res, next) => {
        // Made afresh on each request: a new icon in the code shows after a reload.
        iconSubset().then((bytes) => {
          res.setHeader("Content-Type", "font/ttf");
          res.end(bytes);
        }, next);
      });
    },
    async generateBundle() {
      this.emitFile({ type: "asset", fileName: servedPath.slice(1), source: await iconSubset() });
    },
  };
}
