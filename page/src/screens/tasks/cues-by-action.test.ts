// Which cue each user action of the task screens plays: exactly one, the one its feedback calls for.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../../store/db";
import type { Stored, Task } from "../../store/types";
import { addSession, addTask, resetDatabase } from "../../test/fixtures";
import { recordRequests } from "../../test/requests";

const cueNames = ["playSuccessChime", "playClick", "playTimerStart", "playTimerPause", "playComplete", "playError", "playDelete", "playReminder"] as const;
vi.mock("../../frame/sound/cues", () => Object.fromEntries(cueNames.map((name) => [name, vi.fn()])));
vi.mock("../../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() }, undoToast: vi.fn() }));
const cues = await import("../../frame/sound/cues");
const { createTask } = await import("./create-task");
const { createBulkTasks } = await import("./bulk");
const { chooseStatus, deleteTask, pauseTimerFromCard, startTimerFromCard } = await import("./task-actions");
const edits = await import("./task-edits");

const played = () => cueNames.flatMap((name) => vi.mocked(cues[name]).mock.calls.map(() => name));

beforeEach(async () => {
  await resetDatabase();
  recordRequests();
  vi.clearAllMocks();
});

type Action = (task: Stored<Task>) => Promise<unknown>;

describe("cues", () => {
  it.each<[string, Partial<Task>, Action, string]>([
    ["creating a task", {}, () => createTask({ title: "New", description: "", status: "not_started", dependencies: [], priority: "medium", estimate: "" }), "playSuccessChime"],
    ["bulk creation", {}, () => createBulkTasks(["A", "B"], { status: "not_started", priority: "medium" }), "playSuccessChime"],
    ["a card's status menu: done", { status: "in_progress" }, (t) => chooseStatus(t, "done"), "playComplete"],
    ["a card's status menu: another status", {}, (t) => chooseStatus(t, "blocked"), "playClick"],
    ["a card's Start Timer", {}, startTimerFromCard, "playTimerStart"],
    ["a card's Pause Timer", { status: "in_progress" }, pauseTimerFromCard, "playTimerPause"],
    ["a card's Delete Task", {}, deleteTask, "playDelete"],
    ["the detail title", {}, (t) => edits.saveTitle(t, "Renamed"), "playClick"],
    ["the detail description", {}, (t) => edits.saveDescription(t, "text"), "playClick"],
    ["the detail project", {}, (t) => edits.saveProject(t, undefined), "playClick"],
    ["the detail priority", {}, (t) => edits.savePriority(t, "high"), "playClick"],
    ["the detail status select: done", { status: "in_progress" }, (t) => edits.changeStatusFromDetail(t, "done"), "playComplete"],
    ["the detail status select: partial done", { status: "in_progress" }, (t) => edits.changeStatusFromDetail(t, "partial_done"), "playSuccessChime"],
    ["the detail status select: another status", {}, (t) => edits.changeStatusFromDetail(t, "blocked"), "playClick"],
    ["the control bar's Play", { status: "paused" }, (t) => edits.playFromDetail(t, false), "playTimerStart"],
    ["the control bar's Pause", { status: "in_progress" }, edits.pauseFromDetail, "playTimerPause"],
    ["the control bar's Mark Done", { status: "in_progress" }, (t) => edits.stopFromDetail(t, "done"), "playComplete"],
    ["the control bar's Partial Done", { status: "paused" }, (t) => edits.stopFromDetail(t, "partial_done"), "playSuccessChime"],
    ["a dependency added", {}, async (t) => edits.saveDependencies(t, [t, await addTask()], [t.id + 1]), "playClick"],
  ])("%s plays only %s", async (_, fields, action, cue) => {
    const task = await addTask(fields);
    if (fields.status === "in_progress") await addSession(task.id, new Date(Date.now() - 1000));
    await action((await db.tasks.get(task.id)) as Stored<Task>);
    expect(played()).toEqual([cue]);
  });

  it("a refused dependency plays only playError, and silent edits play nothing", async () => {
    const first = await addTask();
    const second = await addTask({ dependencies: [first.id] });
    await edits.saveDependencies(first, [first, second], [second.id]);
    expect(played()).toEqual(["playError"]);
    vi.clearAllMocks();
    await edits.saveEstimate(first, "30");
    await edits.saveDueDate(first, new Date());
    await edits.addTag(first, "x");
    expect(played()).toEqual([]);
  });
});
