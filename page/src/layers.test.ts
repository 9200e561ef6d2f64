// The page's imports point down through its layers, as `.dependency-cruiser.cjs` lists them.
import { fileURLToPath } from "node:url";
import { cruise, type ICruiseResult } from "dependency-cruiser";
import extractDepcruiseConfig from "dependency-cruiser/config-utl/extract-depcruise-config";
import extractTSConfig from "dependency-cruiser/config-utl/extract-ts-config";
import { expect, it } from "vitest";

const repository = fileURLToPath(new URL("../..", import.meta.url));

it("no module of the page imports from a layer above its own", { timeout: 120_000 }, async () => {
  const previous = process.cwd();
  process.chdir(repository);
  try {
    const config = await extractDepcruiseConfig("./.dependency-cruiser.cjs");
    const { output } = await cruise(
      ["page/src"],
      { ...config.options, validate: true, ruleSet: { forbidden: config.forbidden } },
      undefined,
      { tsConfig: extractTSConfig("page/tsconfig.json") },
    );
    const { summary } = output as ICruiseResult;
    expect(summary.violations.map(({ from, to, rule }) => `${rule.name}: ${from} → ${to}`)).toEqual([]);
    expect(summary.totalCruised).toBeGreaterThan(200);
  } finally {
    process.chdir(previous);
  }
});
