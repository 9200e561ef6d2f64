// What the console does with its input, apart from the widget that draws it: the line buffer,
// history, completion, the banner and the prompt.
import { paint } from "./ansi";
import { runTerminalCommand, type TerminalData, type TerminalIO } from "./commands";
import { completeTerminalInput } from "./complete";
import { newerPosition, olderPosition, recordLine } from "./history";
import { editLine, emptyLine, insertAt, redraw, type Line } from "./line-edit";

export interface ConsoleHost {
  /** Writes text to the screen as it is. */
  write(text: string): void;
  /** Empties the screen and the scroll-back. */
  clear(): void;
  close(): void;
  navigate(path: string): void;
  /** The live lists as they stand now. */
  data(): TerminalData;
  /** The names in the banner and the prompt, as they stand now. */
  names(): { systemName: string; operatorName: string };
  saveHistory(history: string[]): void;
}

const keys = { enter: "\r", tab: "\t", up: "\x1b[A", down: "\x1b[B", escape: "\x1b" } as const;

export class ConsoleSession {
  private line: Line = emptyLine;
  /** Input that came while a command ran, for the next prompt. */
  private typedAhead: string[] = [];
  private running = false;
  /**
   * What the running command has printed, written together with the next prompt: one write is
   * parsed and painted once, where a write per line left the widget to draw the rows in many frames.
   */
  private output: string[] | undefined;
  private history: string[] = [];
  private historyLoaded = false;
  private position: number | undefined;
  private readonly io: TerminalIO;

  constructor(private readonly host: ConsoleHost) {
    this.io = {
      writeLine: (text) => this.print(`${text}\r\n`),
      clear: () => {
        this.flush();
        host.clear();
      },
      close: () => host.close(),
      navigate: (path) => host.navigate(path),
    };
  }

  /** The banner and the first prompt. */
  open(now = new Date()): void {
    const { systemName, operatorName } = this.host.names();
    const dot = paint("•", "dim");
    this.io.writeLine("");
    this.io.writeLine(
      `  ${paint(systemName, "cyan", "bold")}${paint("@", "gray")}${paint(operatorName, "green")}  ${paint(`•  ${now.toLocaleString()}`, "gray")}`,
    );
    const hint = (key: string, text: string) => `${paint(key, "green")} ${paint(text, "gray")}`;
    this.io.writeLine(
      `  ${paint("Type", "gray")} ${paint("help", "green")} ${paint("for commands", "gray")}  ${dot}  ${hint("Tab", "autocomplete")}  ${dot}  ${hint("↑↓", "history")}  ${dot}  ${hint("Esc", "close")}`,
    );
    this.io.writeLine("");
    this.prompt();
  }

  /** The stored history, taken once: the first delivery that holds an entry. */
  loadHistory(stored: readonly string[] | undefined): void {
    if (this.historyLoaded || !stored?.length) return;
    this.historyLoaded = true;
    this.history = [...stored];
  }

  /** One input as the widget delivers it: a key, an escape sequence or a pasted text. */
  input(data: string): void {
    if (data === keys.escape) return this.host.close();
    // Keys typed while a command runs wait for its prompt, as a shell's type-ahead does.
    if (this.running) return void this.typedAhead.push(data);
    switch (data) {
      case keys.enter:
        return void this.enter();
      case keys.tab: {
        const completed = completeTerminalInput(this.line.text, this.io.writeLine);
        if (completed !== undefined) this.replaceBuffer(completed);
        return;
      }
      case keys.up: {
        const position = olderPosition(this.history, this.position);
        if (position === undefined) return;
        this.position = position;
        return this.replaceBuffer(this.history[position]!);
      }
      case keys.down:
        if (this.position === undefined) return;
        this.position = newerPosition(this.history, this.position);
        return this.replaceBuffer(this.position === undefined ? "" : this.history[this.position]!);
    }
    const edited = editLine(this.line, data);
    if (edited) return this.show(edited);
    // Other control characters and escape sequences (Ctrl+C, Ctrl+B and the like) do nothing.
    if (data.charCodeAt(0) < 0x20) return;
    if (this.line.cursor === this.line.text.length) {
      // At the end the input is echoed as it came, line breaks of a paste included.
      this.line = insertAt(this.line, data);
      return this.host.write(data);
    }
    this.show(insertAt(this.line, data));
  }

  /** A clicked "nav /…" hint: put after the prompt, not run. */
  useHint(text: string): void {
    this.replaceBuffer(text);
  }

  private async enter(): Promise<void> {
    this.host.write("\r\n");
    const line = this.line.text.trim();
    this.line = emptyLine;
    if (line) {
      this.history = recordLine(this.history, line);
      this.historyLoaded = true;
      this.position = undefined;
      this.host.saveHistory(this.history);
      this.running = true;
      this.output = [];
      try {
        await runTerminalCommand(line, this.io, this.host.data());
      } finally {
        this.running = false;
      }
    }
    const output = this.output ?? [];
    this.output = undefined;
    this.host.write(`${output.join("")}\r\n${this.promptText()}`);
    for (const data of this.typedAhead.splice(0)) this.input(data);
  }

  private promptText(): string {
    const { systemName, operatorName } = this.host.names();
    return `${paint(systemName, "cyan", "bold")}${paint("@", "gray")}${paint(operatorName, "green")}${paint("$ ", "white")}`;
  }

  private prompt(): void {
    this.host.write(this.promptText());
  }

  private print(text: string): void {
    if (this.output) this.output.push(text);
    else this.host.write(text);
  }

  /** What a command printed so far, written now: before a clear, which must not take it along. */
  private flush(): void {
    if (!this.output?.length) return;
    this.host.write(this.output.join(""));
    this.output = [];
  }

  /** A new text in place of the line: the old one erased from its end, the new one written, the cursor after it. */
  private replaceBuffer(next: string): void {
    const { text, cursor } = this.line;
    this.host.write(text.slice(cursor) + "\b \b".repeat(text.length));
    this.line = { text: next, cursor: next.length };
    this.host.write(next);
  }

  private show(next: Line): void {
    this.host.write(redraw(this.line, next));
    this.line = next;
  }
}
