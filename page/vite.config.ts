import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { iconFont } from "./build/icon-font";

const pageDir = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: pageDir,
  plugins: [react(), tailwindcss(), iconFont()],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    // Fonts stay separate files: the host serves them with their own content types.
    assetsInlineLimit: 0,
    // The page is one script by design; the host serves it from memory.
    chunkSizeWarningLimit: 4096,
  },
});
