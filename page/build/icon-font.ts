import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import type { Plugin } from "vite";

const require = createRequire(import.meta.url);
const servedPath = "/material-symbols.ttf";

/** The icon font ships as WOFF2; the page serves it as TrueType under a fixed name. */
async function trueTypeIconFont(): Promise<Uint8Array> {
  const { decompress } = require("wawoff2") as { decompress: (b: Uint8Array) => Promise<Uint8Array> };
  const woff2 = await readFile(require.resolve("material-symbols/material-symbols-outlined.woff2"));
  return decompress(woff2);
}

export function iconFont(): Plugin {
  let font: Promise<Uint8Array> | undefined;
  const load = () => (font ??= trueTypeIconFont());
  return {
    name: "zandrel-icon-font",
    configureServer(server) {
      server.middlewares.use(servedPath, (_req, res, next) => {
        load().then((bytes) => {
          res.setHeader("Content-Type", "font/ttf");
          res.end(bytes);
        }, next);
      });
    },
    async generateBundle() {
      this.emitFile({ type: "asset", fileName: servedPath.slice(1), source: await load() });
    },
  };
}
