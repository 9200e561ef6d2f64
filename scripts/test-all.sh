#!/usr/bin/env bash
# Runs every suite (host, page units, end to end) and ends with one line that sums them all.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec scripts/with-display.sh "$0" "$@"
fi

results=build/test-results
rm -rf "$results" && mkdir -p "$results"

echo "== host (GoogleTest, CTest)"
ctest --test-dir build/host --output-on-failure --output-junit "$PWD/$results/host.xml" -j2

echo "== companion server (GoogleTest, CTest)"
ctest --test-dir build/companion --output-on-failure --output-junit "$PWD/$results/companion.xml" -j2

echo "== page units (Vitest)"
npx vitest run --config page/vitest.config.ts --reporter=default --reporter=json --outputFile.json="$PWD/$results/page.json"

echo "== end to end: the page in Chromium, the program under WebDriver (Vitest)"
npx vitest run --config e2e/vitest.config.ts --reporter=default --reporter=json --outputFile.json="$PWD/$results/e2e.json"

node scripts/summarize-tests.mjs "$results" host.xml companion.xml page.json e2e.json
