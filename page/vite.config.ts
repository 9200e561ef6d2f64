import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { iconFont } from "./build/icon-font";

const pageDir = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: pageDir,
  plugins: [react(), iconFont()],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    // Fonts stay separate files: the host serves them with their own content types.
    assetsInlineLimit: 0,
  },
});
