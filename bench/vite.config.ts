import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";

// Builds the engine benchmark page (bench/engine) into build/bench-engine.
export default defineConfig({
  root: fileURLToPath(new URL("./engine", import.meta.url)),
  logLevel: "warn",
  build: { outDir: fileURLToPath(new URL("../build/bench-engine", import.meta.url)), emptyOutDir: true },
});
