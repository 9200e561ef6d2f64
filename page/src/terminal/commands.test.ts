import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { db } from "../store/db";
import { addProject, addSession, addTask, resetDatabase } from "../test/fixtures";
import { recordRequests } from "../test/requests";
import type { Project, Stored, Task } from "../store/types";

const cueNames = ["playSuccessChime", "playClick", "playTimerStart", "playTimerPause", "playComplete", "playError"] as const;
vi.mock("../frame/sound/cues", () => Object.fromEntries(cueNames.map((name) => [name, vi.fn()])));
vi.mock("../frame/toast", () => ({ toast: { success: vi.fn(), info: vi.fn(), error: vi.fn(), plain: vi.fn() }, undoToast: vi.fn() }));
const cues = await import("../frame/sound/cues");
const { toast, undoToast } = await import("../frame/toast");
const { runTerminalCommand } = await import("./commands");

// The sequences, written out.
const Z = "\x1b[0m";
const B = "\x1b[1m";
const DIM = "\x1b[2m";
const CY = "\x1b[36m";
const GR = "\x1b[32m";
const RD = "\x1b[31m";
const YE = "\x1b[33m";
const MA = "\x1b[35m";
const WH = "\x1b[37m";
const GY = "\x1b[90m";

let requests: ReturnType<typeof recordRequests>;
beforeEach(async () => {
  await resetDatabase();
  vi.clearAllMocks();
  requests = recordRequests();
});
afterEach(() => vi.unstubAllGlobals());

/** Runs a line against the database as it stands; the printed lines and what the console was asked to do. */
async function run(line: string) {
  const lines: string[] = [];
  const calls: string[] = [];
  const data = { tasks: (await db.tasks.toArray()) as Stored<Task>[], projects: (await db.projects.toArray()) as Stored<Project>[] };
  await runTerminalCommand(line, { writeLine: (text) => lines.push(text), clear: () => calls.push("clear"), close: () => calls.push("close"), navigate: (path) => calls.push(`navigate ${path}`) }, data);
  return { lines, calls };
}
const printed = async (line: string) => (await run(line)).lines;
const activity = async () => (await db.activityLogs.toArray()).map((entry) => [entry.action, entry.title, entry.entityType, entry.entityId]);
const sentRequests = () => requests.sent.map(({ method, url, body }) => [method, new URL(url).pathname, body]);

/** Two projects and three tasks, the first running. */
async function fixture() {
  await addProject({ name: "Work", color: "#00fbfb", type: "active_project", description: "Day job" });
  await addProject({ name: "Side Ideas", color: "", type: "project_idea" });
  await addTask({ title: "Write report", status: "in_progress", priority: "high", projectId: 1, description: "x".repeat(200), tags: ["q1", "docs"], dependencies: [2, 3], repeat: "FREQ=WEEKLY;BYDAY=MO,WE" });
  await addTask({ title: "Plan offsite", status: "done", projectId: 1 });
  await addTask({ title: "Fix bug", status: "blocked", priority: "critical" });
  await addSession(1, new Date(Date.now() - 3_725_000));
  await addSession(1, new Date("2026-03-01T10:00:00Z"), new Date("2026-03-01T10:00:10Z"));
}

describe("reading commands", () => {
  beforeEach(fixture);

  it.each([
    [
      "tasks",
      [
        "",
        `  ${B}${WH}ID     Status         Priority   Title${Z}`,
        `  ${GY}${"─".repeat(60)}${Z}`,
        `  ${CY}#1    ${Z} ${CY}In Progress   ${Z} ${MA}high      ${Z} Write report`,
        `  ${CY}#2    ${Z} ${GR}Done          ${Z} ${MA}medium    ${Z} Plan offsite`,
        `  ${CY}#3    ${Z} ${RD}Blocked       ${Z} ${MA}critical  ${Z} Fix bug`,
        `${GY}  3 task(s)${Z}`,
      ],
    ],
    ["TASKS --status done --project work", ["", `  ${B}${WH}ID     Status         Priority   Title${Z}`, `  ${GY}${"─".repeat(60)}${Z}`, `  ${CY}#2    ${Z} ${GR}Done          ${Z} ${MA}medium    ${Z} Plan offsite`, `${GY}  1 task(s)${Z}`]],
    ["tasks --status In_Progress", [`${GY}No matching tasks${Z}`]],
    ["tasks --status", [`${GY}No matching tasks${Z}`]],
    ["tasks --project 9", [`${RD}Project "9" not found${Z}`]],
    [
      "projects --any flag",
      ["", `  ${B}${WH}ID     Type               Name${Z}`, `  ${GY}${"─".repeat(50)}${Z}`, `  ${CY}#1    ${Z} ${CY}active_project    ${Z} Work`, `  ${CY}#2    ${Z} ${MA}project_idea      ${Z} Side Ideas`],
    ],
    [
      "task 1",
      [
        "",
        `  ${CY}${B}Task #1${Z} ${B}Write report${Z}`,
        `  ${GY}${"─".repeat(50)}${Z}`,
        `  ${GY}Status:${Z}     ${CY}In Progress${Z} ${GR}● LIVE${Z}`,
        `  ${GY}Priority:${Z}   ${MA}high${Z}`,
        `  ${GY}Project:${Z}    Work`,
        `  ${GY}Time:${Z}       ${CY}01:02:15${Z}`,
        `  ${GY}Sessions:${Z}   2`,
        `  ${GY}Desc:${Z}       ${"x".repeat(80)}...`,
        `  ${GY}Tags:${Z}       q1, docs`,
        `  ${GY}Repeats:${Z}    every week on Monday, Wednesday`,
        `  ${GY}Deps:${Z}       #2, #3`,
        "",
        `  ${DIM}click to edit ▸${Z} ${CY}${B}nav /tasks/1${Z}`,
      ],
    ],
    [
      "task 3",
      [
        "",
        `  ${CY}${B}Task #3${Z} ${B}Fix bug${Z}`,
        `  ${GY}${"─".repeat(50)}${Z}`,
        `  ${GY}Status:${Z}     ${RD}Blocked${Z}`,
        `  ${GY}Priority:${Z}   ${MA}critical${Z}`,
        `  ${GY}Project:${Z}    ${GY}Unassigned${Z}`,
        `  ${GY}Time:${Z}       ${CY}00:00:00${Z}`,
        `  ${GY}Sessions:${Z}   0`,
        "",
        `  ${DIM}click to edit ▸${Z} ${CY}${B}nav /tasks/3${Z}`,
      ],
    ],
    [
      "project 1",
      [
        "",
        `  ${CY}${B}Project #1${Z} ${B}Work${Z}`,
        `  ${GY}${"─".repeat(50)}${Z}`,
        `  ${GY}Type:${Z}       ${CY}active project${Z}`,
        `  ${GY}Color:${Z}      #00fbfb`,
        `  ${GY}Desc:${Z}       Day job`,
        `  ${GY}Tasks:${Z}      2 total, ${GR}1 done${Z}, ${CY}1 active${Z}`,
        "",
        `  ${DIM}click to edit ▸${Z} ${CY}${B}nav /projects/1${Z}`,
      ],
    ],
    ["project 2", ["", `  ${CY}${B}Project #2${Z} ${B}Side Ideas${Z}`, `  ${GY}${"─".repeat(50)}${Z}`, `  ${GY}Type:${Z}       ${MA}project idea${Z}`, `  ${GY}Color:${Z}      none`, `  ${GY}Tasks:${Z}      0 total, ${GR}0 done${Z}, ${CY}0 active${Z}`, "", `  ${DIM}click to edit ▸${Z} ${CY}${B}nav /projects/2${Z}`]],
  ])("%s", async (line, expected) => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    try {
      expect(await printed(line)).toEqual(expected);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["task", `${RD}Usage: task <id>${Z}`],
    ["task 0", `${RD}Usage: task <id>${Z}`],
    ["task x", `${RD}Usage: task <id>${Z}`],
    ["task 99", `${RD}Task #99 not found${Z}`],
    ["project", `${RD}Usage: project <id>${Z}`],
    ["project 99", `${RD}Project #99 not found${Z}`],
    ["start", `${RD}Usage: start <task_id>${Z}`],
    ["start --x 5", `${RD}Usage: start <task_id>${Z}`],
    ["start 99", `${RD}Task #99 not found${Z}`],
    ["start 1", `${YE}Task #1 already has an active session${Z}`],
    ["pause", `${RD}Usage: pause <task_id>${Z}`],
    ["pause 3", `${YE}Task #3 has no active session${Z}`],
    ["stop", `${RD}Usage: stop <task_id> [--done|--partial]${Z}`],
    ["stop 99", `${RD}Task #99 not found${Z}`],
    ["status 1", `${RD}Usage: status <task_id> <new_status>${Z}`],
    ["status 1 Done", `${RD}Invalid status. Options: not_started, in_progress, paused, blocked, partial_done, done${Z}`],
    ["status 99 done", `${RD}Task #99 not found${Z}`],
    ["delete task", `${RD}Usage: delete task|project <id>${Z}`],
    ["delete thing 1", `${RD}Usage: delete task|project <id>${Z}`],
    ["delete task 99", `${RD}Task #99 not found${Z}`],
    ["delete project 99", `${RD}Project #99 not found${Z}`],
    ["link 1", `${RD}Usage: link <task_id> --project <id>${Z}`],
    ["link 99 --project 1", `${RD}Task #99 not found${Z}`],
    ["link 1 --project nope", `${RD}Project "nope" not found${Z}`],
    ["unlink", `${RD}Usage: unlink <task_id>${Z}`],
    ["unlink 99", `${RD}Task #99 not found${Z}`],
    ["create task Buy milk", `${RD}Usage: create task "title" [--project id] [--priority level]${Z}`],
    ['create task ""', `${RD}Usage: create task "title" [--project id] [--priority level]${Z}`],
    ['create task "   "', `${RD}Usage: create task "title" [--project id] [--priority level]${Z}`],
    ['create task "A" --project 9', `${RD}Project "9" not found${Z}`],
    ['create task "A" --status started', `${RD}Invalid status. Options: not_started, in_progress, paused, blocked, partial_done, done${Z}`],
    ['create task "A" --priority urgent', `${RD}Invalid priority. Options: low, medium, high, critical${Z}`],
    ["create project", `${RD}Usage: create project "name" [--color #hex] [--type active_project|project_idea]${Z}`],
    ['create project "P" --color url(http://x)', `${RD}Invalid color "url(http://x)". Use # and six hexadecimal digits, as in #de8eff${Z}`],
    ['create project "P" --color', `${RD}Invalid color "true". Use # and six hexadecimal digits, as in #de8eff${Z}`],
    ['create project "P" --type idea', `${RD}Invalid type. Options: active_project, project_idea${Z}`],
    ['create thing "A"', `${RD}Usage: create task|project "name" [flags]${Z}`],
  ])("refuses %s with one line, changing and sending nothing", async (line, expected) => {
    const before = [await db.tasks.toArray(), await db.projects.toArray(), await db.sessions.toArray()];
    expect(await printed(line)).toEqual([expected]);
    expect([await db.tasks.toArray(), await db.projects.toArray(), await db.sessions.toArray()]).toEqual(before);
    expect(await db.outbox.count()).toBe(0);
    expect(await activity()).toEqual([]);
    expect(cues.playError).not.toHaveBeenCalled();
  });

  it.each([
    ["start 2", `${RD}Task #2 is marked as done. Use ${B}status 2 in_progress${Z}${RD} to reopen it first.${Z}`],
    ["frobnicate now", `${RD}Unknown command: "frobnicate". Type ${B}help${Z}${RD} for commands.${Z}`],
    ['"only a title"', `${RD}Unknown command: "". Type ${B}help${Z}${RD} for commands.${Z}`],
  ])("refuses %s with the error cue", async (line, expected) => {
    expect(await printed(line)).toEqual([expected]);
    expect(cues.playError).toHaveBeenCalledOnce();
    expect(await db.sessions.count()).toBe(2);
  });

  it("does nothing for an empty line", async () => {
    expect(await run("   ")).toEqual({ lines: [], calls: [] });
  });

  it("clears, and navigates then closes, with a slash put in front of the target", async () => {
    expect(await run("clear")).toEqual({ lines: [], calls: ["clear"] });
    expect(await run("nav settings")).toEqual({ lines: [`${GR}Navigating to settings${Z}`], calls: ["navigate /settings", "close"] });
    expect((await run("nav")).calls).toEqual(["navigate /dashboard", "close"]);
  });

  it("prints record text on one line, with its control characters made harmless", async () => {
    await db.tasks.update(3, { title: "Fix\x1b[2J bug", description: "Steps:\n\t1. run\r\n" });
    const lines = await printed("task 3");
    expect(lines[1]).toBe(`  ${CY}${B}Task #3${Z} ${B}Fix\ufffd[2J bug${Z}`);
    expect(lines).toContain(`  ${GY}Desc:${Z}       Steps:  1. run  `);
  });
});

describe("writing commands", () => {
  beforeEach(fixture);

  it("create task: stores only the given fields, sends the creation with its id, and gives every feedback", async () => {
    expect(await printed('create task "Ship it" --priority high --project work --desc "two words"')).toEqual([`${GR}✓ Task #4 created: Ship it${Z}`]);
    const task = await db.tasks.get(4);
    expect(task).toMatchObject({ title: "Ship it", status: "not_started", priority: "high", projectId: 1, dependencies: [], description: '"two' });
    for (const absent of ["links", "tags", "dueDate", "estimatedTime"]) expect(task).not.toHaveProperty(absent);
    await requests.settled(1);
    expect(sentRequests()).toEqual([["POST", "/api/tasks", expect.objectContaining({ id: 4, title: "Ship it", projectId: 1 })]]);
    expect(cues.playSuccessChime).toHaveBeenCalledOnce();
    expect(toast.success).toHaveBeenCalledWith("Task created: Ship it");
    await vi.waitFor(async () => {
      expect(await activity()).toEqual([["task_created", "Created: Ship it", "task", 4]]);
      expect((await db.notifications.toArray()).map((n) => [n.title, n.message, n.type])).toEqual([["Task Created", "Ship it", "success"]]);
    });
  });

  it("create project: the default colour and type, or the given ones", async () => {
    expect(await printed('create project "Garden"')).toEqual([`${GR}✓ Project #3 created: Garden${Z}`]);
    expect(await printed('create project "Lab" --color #A1B2C3 --type project_idea --desc notes')).toEqual([`${GR}✓ Project #4 created: Lab${Z}`]);
    expect(await db.projects.get(3)).toMatchObject({ name: "Garden", color: "#de8eff", type: "active_project" });
    expect(await db.projects.get(3)).not.toHaveProperty("description");
    expect(await db.projects.get(4)).toMatchObject({ color: "#A1B2C3", type: "project_idea", description: "notes" });
    await requests.settled(2);
    expect(sentRequests().map(([method, path]) => `${method} ${path}`)).toEqual(["POST /api/projects", "POST /api/projects"]);
    expect(toast.success).toHaveBeenCalledWith("Project created: Lab");
  });

  it("start, pause and stop open and close sessions, set the status and send both", async () => {
    expect(await printed("start 3")).toEqual([`${GR}▶ Timer started for #3: Fix bug${Z}`]);
    const [opened] = await db.sessions.where("taskId").equals(3).toArray();
    expect(opened!.end).toBeUndefined();
    expect((await db.tasks.get(3))!.status).toBe("in_progress");
    expect(await printed("pause 3")).toEqual([`${MA}⏸ Timer paused for #3: Fix bug${Z}`]);
    expect((await db.sessions.get(opened!.id!))!.end).toBeInstanceOf(Date);
    expect((await db.tasks.get(3))!.status).toBe("paused");
    expect(await printed("stop 1 --partial")).toEqual([`${GR}■ Task #1 → partial done: Write report${Z}`]);
    expect(await db.sessions.filter((s) => s.end === undefined).count()).toBe(0);
    // A task never started, stopped alone or with --done.
    await addTask({ title: "Idle" });
    expect(await printed("stop 4 --done")).toEqual([`${GR}■ Task #4 → done: Idle${Z}`]);
    await requests.settled(7);
    expect(sentRequests().map(([method, path, body]) => `${method} ${path} ${JSON.stringify(body)}`)).toEqual([
      `POST /api/sessions ${JSON.stringify({ id: opened!.id, taskId: 3, start: opened!.start })}`,
      'PATCH /api/tasks/3 {"status":"in_progress"}',
      expect.stringMatching(new RegExp(`^PATCH /api/sessions/${opened!.id} \\{"end":`)),
      'PATCH /api/tasks/3 {"status":"paused"}',
      expect.stringMatching(/^PATCH \/api\/sessions\/1 \{"end":/),
      'PATCH /api/tasks/1 {"status":"partial_done"}',
      'PATCH /api/tasks/4 {"status":"done"}',
    ]);
    expect([cues.playTimerStart, cues.playTimerPause, cues.playComplete].map((cue) => vi.mocked(cue).mock.calls.length)).toEqual([1, 1, 2]);
    expect(toast.info).toHaveBeenCalledWith("Timer paused: Fix bug");
    expect(toast.success).toHaveBeenCalledWith("Task partial done: Write report");
    await vi.waitFor(async () =>
      expect(await activity()).toEqual([
        ["timer_started", "Started: Fix bug", "task", 3],
        ["timer_paused", "Paused: Fix bug", "task", 3],
        ["task_partial_done", "Write report", "task", 1],
        ["task_completed", "Idle", "task", 4],
      ]),
    );
  });

  it("status: any status from any other; paused leaves the session open, in_progress opens one", async () => {
    expect(await printed("status 1 paused")).toEqual([`${GR}✓ Task #1 → paused${Z}`]);
    expect(await db.sessions.filter((s) => s.taskId === 1 && s.end === undefined).count()).toBe(1);
    expect(await printed("status 2 in_progress")).toEqual([`${GR}✓ Task #2 → in_progress${Z}`]);
    expect(await db.sessions.filter((s) => s.taskId === 2 && s.end === undefined).count()).toBe(1);
    expect(await printed("status 1 done")).toEqual([`${GR}✓ Task #1 → done${Z}`]);
    expect(await db.sessions.filter((s) => s.taskId === 1 && s.end === undefined).count()).toBe(0);
    expect(toast.plain).toHaveBeenCalledWith("Task #2 → in progress");
    await vi.waitFor(async () => expect((await activity())[1]).toEqual(["task_status_changed", "Plan offsite → in progress", "task", 2]));
  });

  it("delete: a task with its sessions, a project leaving its tasks' projectId", async () => {
    expect(await printed("delete TASK 1")).toEqual([`${RD}✗ Task #1 deleted: Write report${Z}`]);
    expect(await db.tasks.get(1)).toBeUndefined();
    expect(await db.sessions.count()).toBe(0);
    expect(await printed("delete project 1")).toEqual([`${RD}✗ Project #1 deleted: Work${Z}`]);
    expect((await db.tasks.get(2))!.projectId).toBe(1);
    await requests.settled(2);
    expect(sentRequests()).toEqual([
      ["DELETE", "/api/tasks/1", undefined],
      ["DELETE", "/api/projects/1", undefined],
    ]);
    expect(undoToast).toHaveBeenCalledExactlyOnceWith("Deleted: Write report", expect.any(Function));
    await vi.waitFor(async () =>
      expect(await activity()).toEqual([
        ["task_deleted", "Deleted: Write report", "task", undefined],
        ["project_deleted", "Deleted: Work", "project", undefined],
      ]),
    );
    // The toast's Undo brings the task back with its sessions.
    const sessions = await db.sessions.count();
    vi.mocked(undoToast).mock.calls[0]![1]();
    await vi.waitFor(async () => expect((await db.tasks.get(1))?.title).toBe("Write report"));
    expect(await db.sessions.where("taskId").equals(1).count()).toBeGreaterThan(sessions);
  });

  it("link and unlink set and clear the project, silently", async () => {
    expect(await printed("link 3 --project side")).toEqual([`${RD}Project "side" not found${Z}`]);
    expect(await printed("link 3 --project 2")).toEqual([`${GR}✓ Task #3 linked to Side Ideas${Z}`]);
    expect((await db.tasks.get(3))!.projectId).toBe(2);
    expect(await printed("unlink 3")).toEqual([`${GR}✓ Task #3 unlinked${Z}`]);
    expect(await db.tasks.get(3)).not.toHaveProperty("projectId");
    await requests.settled(2);
    expect(sentRequests()).toEqual([
      ["PATCH", "/api/tasks/3", { projectId: 2 }],
      ["PATCH", "/api/tasks/3", { projectId: null }],
    ]);
    for (const name of cueNames) expect(cues[name]).not.toHaveBeenCalled();
    await vi.waitFor(async () =>
      expect(await activity()).toEqual([
        ["task_linked", "Linked #3 to Side Ideas", "task", 3],
        ["task_unlinked", "Unlinked #3", "task", 3],
      ]),
    );
  });

  it("writes nothing of a command that fails part-way, and reports the failure", async () => {
    const sessionsAdd = vi.spyOn(db.sessions, "add");
    const tasksUpdate = vi.spyOn(db.tasks, "update").mockRejectedValueOnce(new Error("disk full"));
    try {
      expect(await printed("start 3")).toEqual([`${RD}Error: disk full${Z}`]);
      // The session was added before the status failed: the transaction takes it back.
      expect(sessionsAdd).toHaveBeenCalled();
    } finally {
      tasksUpdate.mockRestore();
      sessionsAdd.mockRestore();
    }
    expect(await db.sessions.where("taskId").equals(3).count()).toBe(0);
    expect((await db.tasks.get(3))!.status).toBe("blocked");
    expect(await db.outbox.count()).toBe(0);
    expect(cues.playError).toHaveBeenCalledOnce();
    expect(cues.playTimerStart).not.toHaveBeenCalled();
  });

  // The activity entry and the notification are part of the command: either failing to store
  // takes the change back, and the user reads the error instead of a success line.
  it.each([
    ['create task "Ship it"', "notifications"],
    ['create task "Ship it"', "activityLogs"],
    ['create project "Garden"', "notifications"],
    ["start 3", "activityLogs"],
    ["pause 1", "activityLogs"],
    ["stop 1", "activityLogs"],
    ["status 2 in_progress", "activityLogs"],
    ["delete task 1", "activityLogs"],
    ["delete project 1", "activityLogs"],
    ["link 3 --project 2", "activityLogs"],
    ["unlink 1", "activityLogs"],
  ] as const)("%s whose %s entry cannot be stored changes nothing and prints the error", async (line, table) => {
    const everything = () => Promise.all([db.tasks, db.projects, db.sessions, db.outbox, db.activityLogs, db.notifications].map((t) => t.toArray()));
    const before = await everything();
    const refuse = () => {
      throw new Error("disk full");
    };
    db[table].hook("creating", refuse);
    try {
      expect(await printed(line)).toEqual([`${RD}Error: disk full${Z}`]);
    } finally {
      db[table].hook("creating").unsubscribe(refuse);
    }
    expect(await everything()).toEqual(before);
    expect(cues.playError).toHaveBeenCalledOnce();
    for (const kind of ["success", "info", "plain"] as const) expect(toast[kind]).not.toHaveBeenCalled();
  });
});
