import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// Dates are shown in the local time zone: test in one that is not UTC, so a slip shows.
process.env.TZ = "America/New_York";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["src/**/*.test.{ts,tsx}", "build/**/*.test.ts"],
    setupFiles: ["src/test/setup.ts"],
    // A loaded two-core machine runs the heavier cases (100,000-task chains) well past the default 5 s.
    testTimeout: 30_000,
  },
});
