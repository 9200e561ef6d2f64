// The page side of the host's child-process service: a command for a scope name, listeners for
// its output and its end, and a handle to stop it.
import { createChannel, invoke } from "./bridge";

export interface TerminatedPayload {
  code: number | null;
  signal: number | null;
}

type ChildEvent =
  | { event: "Stdout"; payload: string }
  | { event: "Stderr"; payload: string }
  | { event: "Error"; payload: string }
  | { event: "Terminated"; payload: TerminatedPayload };

/** Listeners by event name, called in the order they were added. */
class Listeners<Events extends Record<string, unknown>> {
  private readonly byName = new Map<keyof Events, ((payload: never) => void)[]>();
  on<K extends keyof Events>(name: K, listener: (payload: Events[K]) => void): this {
    this.byName.set(name, [...(this.byName.get(name) ?? []), listener as (payload: never) => void]);
    return this;
  }
  emit<K extends keyof Events>(name: K, payload: Events[K]): void {
    for (const listener of this.byName.get(name) ?? []) (listener as (payload: Events[K]) => void)(payload);
  }
}

export class Child {
  constructor(readonly pid: number) {}
  kill(): Promise<void> {
    return invoke("plugin:shell|kill", { cmd: "killChild", pid: this.pid });
  }
  write(data: string | number[]): Promise<void> {
    return invoke("plugin:shell|stdin_write", { pid: this.pid, buffer: data });
  }
}

export class Command extends Listeners<{ close: TerminatedPayload; error: string }> {
  readonly stdout = new Listeners<{ data: string }>();
  readonly stderr = new Listeners<{ data: string }>();
  private readonly args: string[];

  private constructor(
    private readonly program: string,
    args: string | string[],
    private readonly options: Record<string, unknown>,
  ) {
    super();
    this.args = typeof args === "string" ? [args] : args;
  }

  /** A command for `program`, a scope name of the host's child-process service. */
  static create(program: string, args: string | string[] = [], options: Record<string, unknown> = {}): Command {
    return new Command(program, args, options);
  }

  async spawn(): Promise<Child> {
    const args = Object.freeze([...this.args]);
    const onEvent = createChannel<ChildEvent>((message) => {
      switch (message.event) {
        case "Error":
          return this.emit("error", message.payload);
        case "Terminated":
          return this.emit("close", message.payload);
        case "Stdout":
          return this.stdout.emit("data", message.payload);
        case "Stderr":
          return this.stderr.emit("data", message.payload);
      }
    });
    const pid = await invoke<number>("plugin:shell|spawn", { program: this.program, args, options: this.options, onEvent });
    return new Child(pid);
  }
}
