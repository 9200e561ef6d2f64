import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import { addProject, addTask, resetDatabase } from "../../test/fixtures";
import { recordRequests } from "../../test/requests";
import type { ProjectType, TaskStatus } from "../../store/types";

vi.mock("../../frame/sound/cues", () => ({ playSuccessChime: vi.fn() }));
vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() } }));
const { playSuccessChime } = await import("../../frame/sound/cues");
const { toast } = await import("../../frame/toast");
const { createProject, deleteProject, linkCandidates, linkTaskToProject, statusBreakdown, unlinkTaskFromProject, updateProject } = await import("./project-actions");

let requests: ReturnType<typeof recordRequests>;
beforeEach(async () => {
  await resetDatabase();
  vi.clearAllMocks();
  requests = recordRequests();
});
afterEach(() => vi.unstubAllGlobals());

const form = { name: "  Atlas  ", description: "   ", color: "#de8eff", type: "active_project" as const };
const activity = async () => (await db.activityLogs.toArray()).map(({ action, title, entityType, entityId }) => ({ action, title, entityType, entityId }));

describe("createProject", () => {
  it("stores the trimmed name without a blank description, sends it under its id, then gives its feedback", async () => {
    expect(await createProject(form)).toBe(true);
    const [project] = await db.projects.toArray();
    expect(project).toMatchObject({ id: 1, name: "Atlas", color: "#de8eff", type: "active_project" });
    expect(project).not.toHaveProperty("description");
    expect(await requests.settled(1)).toEqual([{ method: "POST", path: "/api/projects", body: expect.objectContaining({ id: 1, name: "Atlas" }) }]);
    expect(playSuccessChime).toHaveBeenCalledOnce();
    expect(toast.success).toHaveBeenCalledWith('Project "Atlas" deployed');
    await vi.waitFor(async () => expect(await db.notifications.count()).toBe(1));
    expect(await db.notifications.toArray()).toMatchObject([{ title: "Project Created", message: "New project: Atlas", type: "success" }]);
    expect(await activity()).toEqual([{ action: "project_created", title: "Created project: Atlas", entityType: "project", entityId: undefined }]);
  });

  it.each([
    ["a blank name", { ...form, name: "   " }, false],
    ["a colour that is not #rrggbb", { ...form, color: "url(http://x.test/a.png)" }, "A project colour is # and six hexadecimal digits"],
  ])("refuses %s: nothing stored, sent or shown", async (_, refused, outcome) => {
    expect(await createProject(refused).catch((error: Error) => error.message)).toEqual(
      typeof outcome === "string" ? expect.stringContaining(outcome) : outcome,
    );
    expect(await db.projects.count()).toBe(0);
    expect(await db.outbox.count()).toBe(0);
    expect(toast.success).not.toHaveBeenCalled();
  });
});

describe("updateProject", () => {
  it("replaces the four fields, removes a cleared description and sends it as null", async () => {
    const project = await addProject({ name: "Atlas", description: "old scope" });
    expect(await updateProject(project.id, { name: " Borealis ", description: "  ", color: "#00fbfb", type: "project_idea" })).toBe(true);
    const stored = await db.projects.get(project.id);
    expect(stored).toMatchObject({ name: "Borealis", color: "#00fbfb", type: "project_idea", createdAt: project.createdAt });
    expect(stored).not.toHaveProperty("description");
    expect(await requests.settled(1)).toEqual([
      { method: "PATCH", path: `/api/projects/${project.id}`, body: { name: "Borealis", description: null, color: "#00fbfb", type: "project_idea" } },
    ]);
    await vi.waitFor(async () => expect(await activity()).toEqual([{ action: "project_updated", title: "Updated project: Borealis", entityType: "project", entityId: project.id }]));
  });

  // Older data and imports hold values the window never sets; an edit that leaves them so keeps them.
  it.each([
    ["a colour that is not #rrggbb", { color: "rgb(1, 2, 3)" }, { type: "active_project" }],
    ["a short colour", { color: "#abc" }, { type: "active_project" }],
    ["an unknown type", { type: "archived" as ProjectType }, { color: "#de8eff" }],
  ])("keeps %s that the edit leaves as it is, and does not send it", async (_, odd, sent) => {
    const project = await addProject({ name: "Atlas", ...odd });
    expect(await updateProject(project.id, { ...form, ...odd, name: "Borealis" })).toBe(true);
    expect(await db.projects.get(project.id)).toMatchObject({ name: "Borealis", ...odd });
    expect(await requests.settled(1)).toEqual([{ method: "PATCH", path: `/api/projects/${project.id}`, body: { name: "Borealis", description: null, ...sent } }]);
  });

  it("refuses such a colour when the edit brings it, changing nothing", async () => {
    const project = await addProject({ name: "Atlas", color: "#abc" });
    await expect(updateProject(project.id, { ...form, color: "url(http://x.test/a.png)" })).rejects.toThrow("A project colour is # and six hexadecimal digits");
    expect(await db.projects.get(project.id)).toMatchObject({ name: "Atlas", color: "#abc" });
    expect(await db.outbox.count()).toBe(0);
  });

  it("saves nothing for a blank name or a project deleted meanwhile", async () => {
    const project = await addProject({ name: "Atlas" });
    expect(await updateProject(project.id, { ...form, name: " " })).toBe(false);
    expect(await updateProject(project.id + 1, form)).toBe(false);
    expect(await db.projects.get(project.id)).toMatchObject({ name: "Atlas" });
    expect(await db.outbox.count()).toBe(0);
  });
});

describe("deleteProject", () => {
  it("unlinks the project's tasks and deletes it in one transaction, the deletion sent first", async () => {
    const project = await addProject({ name: "Atlas" });
    const other = await addProject({ name: "Other" });
    const mine = await addTask({ title: "Mine", projectId: project.id });
    const theirs = await addTask({ title: "Theirs", projectId: other.id });
    await deleteProject(project);
    expect(await db.projects.get(project.id)).toBeUndefined();
    expect(await db.tasks.get(mine.id)).not.toHaveProperty("projectId");
    expect((await db.tasks.get(mine.id))!.updatedAt.getTime()).toBeGreaterThan(mine.updatedAt.getTime());
    expect(await db.tasks.get(theirs.id)).toMatchObject({ projectId: other.id });
    expect(await requests.settled(2)).toEqual([
      { method: "DELETE", path: `/api/projects/${project.id}`, body: undefined },
      { method: "PATCH", path: `/api/tasks/${mine.id}`, body: { projectId: null } },
    ]);
    await vi.waitFor(async () => expect(await activity()).toEqual([{ action: "project_deleted", title: "Deleted project: Atlas", entityType: "project", entityId: undefined }]));
  });

  it("changes nothing when the deletion fails part-way", async () => {
    const project = await addProject({ name: "Atlas" });
    const task = await addTask({ projectId: project.id });
    const failing = vi.spyOn(db.projects, "delete").mockRejectedValueOnce(new Error("disk full"));
    await expect(deleteProject(project)).rejects.toThrow("disk full");
    failing.mockRestore();
    expect(await db.projects.get(project.id)).toBeDefined();
    expect(await db.tasks.get(task.id)).toMatchObject({ projectId: project.id });
    expect(await db.outbox.count()).toBe(0);
  });
});

describe("linking", () => {
  it("moves a task into the project and out again, each change sent with its toast and activity entry", async () => {
    const project = await addProject();
    const task = await addTask({ title: "Draft" });
    await linkTaskToProject(project.id, task.id);
    expect(await db.tasks.get(task.id)).toMatchObject({ projectId: project.id });
    expect(toast.success).toHaveBeenCalledWith("Task linked to project");
    await unlinkTaskFromProject(task.id);
    expect(await db.tasks.get(task.id)).not.toHaveProperty("projectId");
    expect(toast.info).toHaveBeenCalledWith("Task unlinked from project");
    expect(await requests.settled(2)).toEqual([
      { method: "PATCH", path: `/api/tasks/${task.id}`, body: { projectId: project.id } },
      { method: "PATCH", path: `/api/tasks/${task.id}`, body: { projectId: null } },
    ]);
    await vi.waitFor(async () => expect((await activity()).map((e) => e.action).sort()).toEqual(["task_linked", "task_unlinked"]));
  });

  it("says nothing for a task that is gone", async () => {
    await linkTaskToProject(1, 99);
    await unlinkTaskFromProject(99);
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.info).not.toHaveBeenCalled();
    expect(await db.outbox.count()).toBe(0);
  });

  it("offers every task of another project or none whose title holds the search, in any case", () => {
    const tasks = [
      { id: 1, title: "Write Report", projectId: 5 },
      { id: 2, title: "report review", projectId: 6 },
      { id: 3, title: "REPORT archive" },
      { id: 4, title: "Plan" },
    ];
    expect(linkCandidates(tasks, 5, "RePort").map((t) => t.id)).toEqual([2, 3]);
    expect(linkCandidates(tasks, 5, "").map((t) => t.id)).toEqual([2, 3, 4]);
  });
});

describe("statusBreakdown", () => {
  const of = (...statuses: TaskStatus[]) => statusBreakdown(statuses.map((status) => ({ status })));

  it.each([
    ["eight tasks with one paused: 12.5 rounds up", of("paused", ...Array<TaskStatus>(7).fill("done")), [["Paused", 1, 13], ["Done", 7, 88]]],
    ["thirds", of("done", "in_progress", "in_progress"), [["In_Progress", 2, 67], ["Done", 1, 33]]],
    ["23 of 40: 57.5 rounds up", of(...Array<TaskStatus>(23).fill("paused"), ...Array<TaskStatus>(17).fill("done")), [["Paused", 23, 58], ["Done", 17, 43]]],
  ])("%s", (_, rows, expected) => {
    expect(rows.map((r) => [r.label, r.count, r.percent])).toEqual(expected);
  });

  it("counts a task of unknown status in the total but gives it no row", () => {
    expect(statusBreakdown([{ status: "done" }, { status: "archived" as TaskStatus }]).map((r) => [r.label, r.percent])).toEqual([["Done", 50]]);
  });
});
