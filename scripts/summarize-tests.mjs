// Sums the suites' reports into one closing line; a missing report counts as a failure.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const [dir, ...reports] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;

for (const report of reports) {
  const path = join(dir, report);
  if (!existsSync(path)) {
    console.log(`${report}: no report (the suite did not run to the end)`);
    failed += 1;
    continue;
  }
  const text = readFileSync(path, "utf8");
  let counts;
  if (report.endsWith(".xml")) {
    const attribute = (name) => Number(text.match(new RegExp(`<testsuite[^>]*\\s${name}="(\\d+)"`))?.[1] ?? 0);
    const total = attribute("tests");
    const bad = attribute("failures") + attribute("errors");
    const skip = attribute("skipped") + attribute("disabled");
    counts = { passed: total - bad - skip, failed: bad, skipped: skip };
  } else {
    const json = JSON.parse(text);
    counts = {
      passed: json.numPassedTests,
      failed: json.numFailedTests + (json.success === false && json.numFailedTests === 0 ? 1 : 0),
      skipped: json.numPendingTests + json.numTodoTests,
    };
  }
  console.log(`${report}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  passed += counts.passed;
  failed += counts.failed;
  skipped += counts.skipped;
}

console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
process.exit(failed === 0 ? 0 : 1);
