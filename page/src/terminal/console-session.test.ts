import { Terminal } from "@xterm/headless";
import { describe, expect, it, vi } from "vitest";
import { completeTerminalInput } from "./complete";
import type { Stored, Task } from "../store/types";
import type { TerminalData } from "./commands";
import { ConsoleSession, type ConsoleHost } from "./console-session";
import { historyLimit } from "./history";

/** A console on a headless screen; `screen()` is the text of its lines once everything is drawn. */
function openConsole(names = { systemName: "ZANDREL_OS", operatorName: "Operator-01" }, data: TerminalData = { tasks: [], projects: [] }) {
  const terminal = new Terminal({ cols: 100, rows: 40, allowProposedApi: true });
  const written: string[] = [];
  const host = {
    write: vi.fn((text: string) => {
      written.push(text);
      terminal.write(text);
    }),
    clear: vi.fn(),
    close: vi.fn(),
    navigate: vi.fn(),
    data: () => data,
    names: () => names,
    saveHistory: vi.fn(),
  } satisfies ConsoleHost;
  const session = new ConsoleSession(host);
  session.open(new Date("2026-12-15T09:30:00"));
  const screen = async () => {
    await new Promise<void>((resolve) => terminal.write("", resolve));
    const lines: string[] = [];
    // Erased characters stay on screen as spaces.
    for (let i = 0; i < terminal.buffer.active.length; i++) lines.push(terminal.buffer.active.getLine(i)!.translateToString(true).trimEnd());
    while (lines.length && lines[lines.length - 1] === "") lines.pop();
    return lines;
  };
  const type = (text: string) => [...text].forEach((key) => session.input(key));
  /** Enter, then wait for the next prompt. */
  const enter = async () => {
    const prompts = written.filter((text) => text.endsWith("$ \x1b[0m")).length;
    session.input("\r");
    await vi.waitFor(() => expect(written.filter((text) => text.endsWith("$ \x1b[0m")).length).toBe(prompts + 1));
  };
  return { session, host, written, screen, type, enter };
}

const prompt = "ZANDREL_OS@Operator-01$ ";
const bare = prompt.trimEnd();

describe("the console", () => {
  it("opens with the banner and a prompt, and writes the exact prompt sequence", async () => {
    const { screen, written } = openConsole();
    const lines = await screen();
    expect(lines[0]).toBe("");
    expect(lines[1]).toMatch(/^ {2}ZANDREL_OS@Operator-01 {2}• {2}\S/);
    expect(lines.slice(2)).toEqual(["  Type help for commands  •  Tab autocomplete  •  ↑↓ history  •  Esc close", "", bare]);
    expect(written.at(-1)).toBe("\x1b[36m\x1b[1mZANDREL_OS\x1b[0m\x1b[90m@\x1b[0m\x1b[32mOperator-01\x1b[0m\x1b[37m$ \x1b[0m");
  });

  it("erases with Backspace, ignores other control keys, and types a backtick", async () => {
    const { session, type, screen, host } = openConsole();
    type("tasz");
    session.input("\x7f");
    session.input("\b");
    type("sk");
    for (const key of ["\x03", "\x02", "\x1b[5~"]) session.input(key);
    expect((await screen()).at(-1)).toBe(`${prompt}task`);
    for (let i = 0; i < 6; i++) session.input("\x7f");
    expect((await screen()).at(-1)).toBe(bare);
    expect(host.close).not.toHaveBeenCalled();
    session.input("`");
    expect((await screen()).at(-1)).toBe(`${prompt}\``);
  });

  it("edits anywhere in the line as a shell does, and runs the line as shown", async () => {
    const { session, type, screen, enter, host } = openConsole();
    const keys = { left: "\x1b[D", right: "\x1b[C", home: "\x1b[H", end: "\x1b[F", ctrlA: "\x01", ctrlE: "\x05", ctrlU: "\x15", ctrlW: "\x17" };
    const last = async () => (await screen()).at(-1);
    type("nav /setings");
    for (let i = 0; i < 5; i++) session.input(keys.left);
    type("t");
    expect(await last()).toBe(`${prompt}nav /settings`);
    session.input(keys.home);
    type("x");
    session.input(keys.right);
    session.input("\x7f");
    expect(await last()).toBe(`${prompt}xav /settings`);
    session.input(keys.ctrlA);
    session.input("\x1b[3~");
    type("n");
    session.input(keys.end);
    type(" extra");
    session.input(keys.ctrlW);
    session.input("\x7f");
    expect(await last()).toBe(`${prompt}nav /settings`);
    // Ctrl+U cuts before the cursor, Ctrl+E goes back to the end.
    session.input(keys.left);
    session.input(keys.ctrlU);
    expect(await last()).toBe(`${prompt}s`);
    session.input(keys.ctrlE);
    type("ettings");
    session.input(keys.ctrlA);
    type("nav /");
    expect(await last()).toBe(`${prompt}nav /settings`);
    await enter();
    expect(host.navigate).toHaveBeenCalledWith("/settings");
  });

  it("keeps keys typed while a command runs for the next prompt", async () => {
    const { session, type, screen } = openConsole();
    const prompts = async () => (await screen()).filter((line) => line.startsWith(bare));
    type("help");
    session.input("\r");
    // Typed before the command's output is written: the output stays whole and the text follows the prompt.
    type("tak");
    session.input("\x1b[D");
    type("s");
    await vi.waitFor(async () => expect(await prompts()).toEqual([prompt + "help", prompt + "task"]));
    const plain = openConsole();
    plain.type("help");
    await plain.enter();
    expect((await screen()).slice(0, -1)).toEqual((await plain.screen()).slice(0, -1));
    // An Enter among them runs its line after that prompt, and what follows it waits for the next.
    session.input("\x05");
    type("s");
    session.input("\r");
    type("help");
    session.input("\r");
    await vi.waitFor(async () => expect(await prompts()).toEqual([prompt + "help", prompt + "tasks", prompt + "help", bare]));
  });

  it("runs a line on Enter, with a blank line before the next prompt; a blank line only prompts again", async () => {
    const { type, enter, screen, host } = openConsole();
    await enter();
    type("nav  settings ");
    await enter();
    expect(host.navigate).toHaveBeenCalledWith("/settings");
    expect(host.close).toHaveBeenCalledOnce();
    expect((await screen()).slice(-6)).toEqual([bare, "", prompt + "nav  settings", "Navigating to settings", "", bare]);
    expect(host.saveHistory).toHaveBeenCalledExactlyOnceWith(["nav  settings"]);
  });

  it("writes a command's output together with the next prompt, in one piece", async () => {
    const at = new Date("2026-12-15T09:30:00");
    const tasks = Array.from({ length: 1_500 }, (_, i) => ({ id: i + 1, title: `Task ${i + 1}`, status: "done", priority: "low", dependencies: [], createdAt: at, updatedAt: at })) as Stored<Task>[];
    const { type, enter, written, screen } = openConsole(undefined, { tasks, projects: [] });
    type("tasks");
    const before = written.length;
    await enter();
    // The Enter's line break at once, then the whole listing and the prompt.
    expect(written.slice(before)).toEqual(["\r\n", expect.stringMatching(/^\r\n {2}\x1b\[1m.*#1500 .*1500 task\(s\)\x1b\[0m\r\n\r\n.*\$ \x1b\[0m$/s)]);
    expect((await screen()).slice(-4)).toEqual(["  #1500  Done           low        Task 1500", "  1500 task(s)", "", bare]);
  });

  it("shows changed names from the next prompt on", async () => {
    const names = { systemName: "ZANDREL_OS", operatorName: "Operator-01" };
    const { enter, screen } = openConsole(names);
    names.operatorName = "Ada";
    await enter();
    expect((await screen()).slice(-3)).toEqual([bare, "", "ZANDREL_OS@Ada$"]);
  });

  it("runs a pasted text with line breaks as one line", async () => {
    const { session, enter, host } = openConsole();
    session.input("nav\r\nanalytics");
    await enter();
    expect(host.navigate).toHaveBeenCalledWith("/analytics");
  });

  it("closes on Escape alone", () => {
    const { session, host } = openConsole();
    session.input("\x1b");
    expect(host.close).toHaveBeenCalledOnce();
  });

  it("puts a clicked hint after the prompt without running it", async () => {
    const { session, type, screen, host } = openConsole();
    type("abc");
    session.useHint("nav /tasks/7");
    expect((await screen()).at(-1)).toBe(`${prompt}nav /tasks/7`);
    expect(host.navigate).not.toHaveBeenCalled();
  });
});

describe("history", () => {
  it("keeps one entry per line, newest last, and saves the whole list before running", async () => {
    const { type, enter, host } = openConsole();
    for (const line of ["help", "clear", "help", " help "]) {
      type(line);
      await enter();
    }
    expect(host.saveHistory).toHaveBeenLastCalledWith(["clear", "help"]);
  });

  it("browses with Up and Down: stops at the oldest, empties past the newest, ignores Down when not browsing", async () => {
    const { session, type, screen } = openConsole();
    session.loadHistory(["tasks", "projects"]);
    session.loadHistory(["ignored"]);
    const last = async () => (await screen()).at(-1);
    session.input("\x1b[B");
    expect(await last()).toBe(bare);
    type("typed");
    session.input("\x1b[A");
    expect(await last()).toBe(`${prompt}projects`);
    session.input("\x1b[A");
    session.input("\x1b[A");
    expect(await last()).toBe(`${prompt}tasks`);
    session.input("\x1b[B");
    expect(await last()).toBe(`${prompt}projects`);
    session.input("\x1b[B");
    expect(await last()).toBe(bare);
  });

  it(`drops the oldest beyond ${historyLimit} entries`, async () => {
    const { session, type, enter, host } = openConsole();
    session.loadHistory(Array.from({ length: historyLimit }, (_, i) => `nav /${i}`));
    type("help");
    await enter();
    const saved = host.saveHistory.mock.calls[0]![0];
    expect(saved).toHaveLength(historyLimit);
    expect([saved[0], saved.at(-1)]).toEqual(["nav /1", "help"]);
  });
});

describe("Tab completion", () => {
  it.each([
    ["star", "start ", undefined],
    ["UNL", "unlink ", undefined],
    ["st", undefined, "start  stop  status"],
    ["", undefined, "tasks  projects  task  project  create  start  pause  stop  status  delete  link  unlink  clear  help  nav"],
    ["nav ", undefined, "/dashboard  /projects  /projects/new  /tasks/new  /tasks/bulk  /analytics  /analytics/timeline  /activity  /dependencies  /archive  /settings"],
    ["nav /ar", "nav /archive", undefined],
    ["create ", undefined, undefined],
    ["create p", "create project ", undefined],
    ["delete T", "delete task ", undefined],
    ["tasks --status p", undefined, "paused  partial_done"],
    ["tasks --status b", "tasks --status blocked ", undefined],
    ["status 4 in", "status 4 in_progress ", undefined],
    ['create task "x" --priority c', 'create task "x" --priority critical ', undefined],
    ['create project "x" --type p', 'create project "x" --type project_idea ', undefined],
    ["tasks --pr", undefined, "--project  --priority"],
    ["stop 3 --pa", "stop 3 --partial ", undefined],
    ["stop 3 --PA", undefined, undefined],
    ["task 12", undefined, undefined],
  ])("%j", (buffer, completed, listed) => {
    const lines: string[] = [];
    expect(completeTerminalInput(buffer, (line) => lines.push(line))).toBe(completed);
    expect(lines).toEqual(listed === undefined ? [] : ["", `\x1b[90m${listed}\x1b[0m`]);
  });

  it("replaces the word on screen, and after a list typing goes on below it", async () => {
    const { session, type, screen } = openConsole();
    type("sta");
    session.input("\t");
    expect((await screen()).slice(-2)).toEqual([`${prompt}sta`, "start  status"]);
    type("r");
    expect((await screen()).at(-1)).toBe("r");
    session.input("\t");
    type("7");
    expect((await screen()).at(-1)).toBe("start 7");
  });
});
