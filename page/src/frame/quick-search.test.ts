import { describe, expect, it } from "vitest";
import type { Project, Stored, Task } from "../store/types";
import { aTask } from "../test/fixtures";
import { quickSearch as search, searchIndex } from "./quick-search";

const tasks = ["Deploy server", "Write docs", "deploy client", "Fix DEPLOY script", "Review", "Deploy again", "Deploy more", "Deploy last", "a  b"].map(
  (title, i) => ({ ...aTask({ title }), id: i + 1 }) as Stored<Task>,
);
const projects = ["Deployment", "Docs", "Re-deploy", "Deploy 4", "Deploy 5"].map(
  (name, i) => ({ id: i + 1, name, color: "#000000", type: "active_project", createdAt: new Date() }) as Stored<Project>,
);

const quickSearch = (text: string, t: Stored<Task>[], p: Stored<Project>[]) =>
  search(text, searchIndex(t, (x) => x.title), searchIndex(p, (x) => x.name));

describe("quickSearch", () => {
  it("finds a case-insensitive substring: the first 5 tasks and 3 projects in id order", () => {
    const found = quickSearch("DEPLOY", tasks, projects);
    expect(found.tasks.map((t) => t.id)).toEqual([1, 3, 4, 6, 7]);
    expect(found.projects.map((p) => p.name)).toEqual(["Deployment", "Re-deploy", "Deploy 4"]);
  });

  it.each(["", "   ", "\t"])("finds nothing for %j", (text) => {
    expect(quickSearch(text, tasks, projects)).toEqual({ tasks: [], projects: [] });
  });

  it("does not trim: two leading spaces must stand before the letter", () => {
    expect(quickSearch("  b", tasks, projects).tasks.map((t) => t.title)).toEqual(["a  b"]);
    expect(quickSearch(" docs", tasks, projects).tasks.map((t) => t.title)).toEqual(["Write docs"]);
  });
});
