// The companion keeps its own copy of the window's table of setting types. Both must take and
// refuse the same values with the same words: every key of the window's table is tried with
// values of every type and at the edges of its range.
import { afterAll, beforeAll, expect, it } from "vitest";
import { settingDefaults, settingProblem, settingRules, type SettingKey } from "../../page/src/store/settings";
import { startCompanion, type Companion } from "../support/companion";

let companion: Companion;
beforeAll(async () => {
  companion = await startCompanion();
});
afterAll(() => companion?.dispose());

const everyType: unknown[] = ["text", "", "carousel", "expanded", true, false, 0, 1, -1, 0.5, 3456, 65536, [], ["a", "b"], ["a", 2], {}, { a: "#000000" }];

function probes(key: SettingKey): unknown[] {
  const rule = settingRules[key];
  const values = [...everyType, settingDefaults[key]];
  if (rule.type === "number") {
    for (const edge of [rule.min, rule.max]) if (edge !== undefined) values.push(edge - 1, edge - 0.5, edge, edge + 0.5, edge + 1);
  }
  if (rule.type === "texts") values.push(Array(rule.most).fill("ls"), Array(rule.most + 1).fill("ls"));
  if (rule.type === "colours") {
    const colours = Object.fromEntries(rule.keys.map((k) => [k, "#AbCdEf"]));
    const [first, ...rest] = rule.keys;
    values.push(colours, { ...colours, [first!]: "red" }, Object.fromEntries(rest.map((k) => [k, "#000000"])), { ...colours, extra: "#000000" });
  }
  return values;
}

it("refuses exactly the values the window would not read, in the window's words", async () => {
  const disagreements: string[] = [];
  for (const key of Object.keys(settingRules) as SettingKey[]) {
    for (const value of probes(key)) {
      const response = await fetch(`${companion.base}/api/settings/${key}`, {
        method: "PUT",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ value }),
      });
      const answer = (await response.json()) as { error?: string };
      const expected = settingProblem(key, value);
      const got = response.status === 200 ? undefined : answer.error;
      if (got !== expected || (expected !== undefined && response.status !== 400)) disagreements.push(`${key} = ${JSON.stringify(value)}: window ${expected ?? "takes it"}, companion ${response.status} ${got ?? ""}`);
    }
  }
  expect(disagreements).toEqual([]);
});

it("keeps any value of a key the window does not know", async () => {
  for (const value of everyType) {
    const response = await fetch(`${companion.base}/api/settings/fromAnotherVersion`, { method: "PUT", body: JSON.stringify({ value }) });
    expect(response.status).toBe(200);
  }
});
