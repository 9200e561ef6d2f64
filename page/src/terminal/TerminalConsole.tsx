import { FitAddon } from "@xterm/addon-fit";
import { WebLinksAddon } from "@xterm/addon-web-links";
import { Terminal, type ILink, type ITheme } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";
import "./console.css";
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { liveProjects, liveTasks } from "../store/queries";
import { useLive, valueOr } from "../store/live";
import { useSetting, writeSetting } from "../store/settings";
import type { Project, Stored, Task } from "../store/types";
import { ConsoleSession } from "./console-session";
import { blinkCursor } from "./cursor-blink";
import { keepEveryRow } from "./scrollback";

const theme: ITheme = {
  background: "#0e0e0e",
  foreground: "#ffffff",
  cursor: "#00fbfb",
  cursorAccent: "#0e0e0e",
  selectionBackground: "#de8eff40",
  selectionForeground: "#ffffff",
  black: "#0e0e0e",
  brightBlack: "#858584",
  red: "#ff6e84",
  brightRed: "#ff6e84",
  green: "#69fd5d",
  brightGreen: "#69fd5d",
  yellow: "#ffeb3b",
  brightYellow: "#ffeb3b",
  blue: "#de8eff",
  brightBlue: "#de8eff",
  magenta: "#de8eff",
  brightMagenta: "#b90afc",
  cyan: "#00fbfb",
  brightCyan: "#00fbfb",
  white: "#ffffff",
  brightWhite: "#ffffff",
};

/** The first "nav /…" text of a screen line: a link that puts it after the prompt. */
const navHint = /nav \/\S+/;

const noTasks: Stored<Task>[] = [];
const noProjects: Stored<Project>[] = [];

/** The terminal emulator: banner, prompt, line editing, history and completion; commands run in the page. */
export default function TerminalConsole({ onClose, takeEarlyInput }: { onClose(): void; takeEarlyInput(): string[] }) {
  const host = useRef<HTMLDivElement>(null);
  const navigate = useNavigate();
  const liveTaskList = useLive(() => liveTasks(), []);
  const liveProjectList = useLive(liveProjects, []);
  const tasks = valueOr(liveTaskList, noTasks);
  const projects = valueOr(liveProjectList, noProjects);
  const systemName = useSetting("systemName");
  const operatorName = useSetting("operatorName");
  const history = useSetting("terminalHistory");
  // What the commands read when they run: the latest values, not those of the first drawing.
  const latest = useRef({ tasks, projects, systemName, operatorName, navigate, onClose });
  latest.current = { tasks, projects, systemName, operatorName, navigate, onClose };
  const session = useRef<ConsoleSession>(null);
  // A line typed while the console loaded runs at once: the lists it reads must be there by then.
  const ready = history !== undefined && liveTaskList.status === "ready" && liveProjectList.status === "ready";

  useEffect(() => {
    session.current?.loadHistory(history);
  }, [history]);

  useEffect(() => {
    const element = host.current;
    if (!ready || !element) return;
    const terminal = new Terminal({ cursorBlink: false, cursorStyle: "bar", fontFamily: "monospace", fontSize: 13, lineHeight: 1.4, theme });
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.loadAddon(new WebLinksAddon((_event, address) => window.open(address, "_blank", "noopener,noreferrer")));
    const console = new ConsoleSession({
      write: (text) => {
        keepEveryRow(terminal, text);
        terminal.write(text);
      },
      // Screen, scroll-back, then the cursor home.
      clear: () => terminal.write("\x1b[2J\x1b[3J\x1b[H"),
      close: () => latest.current.onClose(),
      navigate: (path) => void latest.current.navigate(path),
      data: () => ({ tasks: latest.current.tasks, projects: latest.current.projects }),
      names: () => ({
        systemName: latest.current.systemName ?? "ZANDREL_OS",
        operatorName: latest.current.operatorName ?? "Operator-01",
      }),
      saveHistory: (entries) => void writeSetting("terminalHistory", entries).catch(() => undefined),
    });
    session.current = console;
    console.loadHistory(history);
    const links = terminal.registerLinkProvider({
      provideLinks(row, callback) {
        const text = terminal.buffer.active.getLine(row - 1)?.translateToString(true) ?? "";
        const match = navHint.exec(text);
        if (!match) return callback(undefined);
        const link: ILink = {
          text: match[0],
          range: { start: { x: match.index + 1, y: row }, end: { x: match.index + match[0].length, y: row } },
          activate: () => console.useHint(match[0]),
        };
        callback([link]);
      },
    });
    // Ctrl+K (and Cmd+K) goes on to the page, whose shortcut closes the dialog.
    terminal.attachCustomKeyEventHandler((event) => !((event.ctrlKey || event.metaKey) && event.key === "k"));
    const input = terminal.onData((data) => console.input(data));
    terminal.open(element);
    const refit = () => {
      try {
        fit.fit();
      } catch {
        // A console without an area yet is fitted at the next change.
      }
    };
    refit();
    // The widget's steady cursor, blinked from a timer; drawing a row (typing, output) shows it again.
    const blink = blinkCursor(element);
    const drawn = terminal.onRender(() => blink.restart());
    const watcher = new ResizeObserver(refit);
    watcher.observe(element);
    // Backspace may step back over a wrapped line's break, so a long line can be edited.
    terminal.write("\x1b[?45h");
    console.open();
    for (const data of takeEarlyInput()) console.input(data);
    terminal.focus();
    return () => {
      watcher.disconnect();
      drawn.dispose();
      blink.dispose();
      input.dispose();
      links.dispose();
      session.current = null;
      terminal.dispose();
    };
    // The widget lives as long as the console; `history` is read once here and followed above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready]);

  return <div ref={host} data-terminal-console className="h-full min-h-0 w-full overflow-hidden bg-[#0e0e0e] px-2 pt-2" />;
}
