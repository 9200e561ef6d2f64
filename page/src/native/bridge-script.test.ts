// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
// The script the native host installs into its window, run here against a stand-in host.
import script from "../../../host/src/bridge/bridge.js?raw";

interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  Channel: new (onmessage: (message: unknown) => void) => { id: number };
  deliver(id: number, message: unknown): void;
  channelCount(): number;
}

type Answer = (command: string, args: Record<string, unknown>) => unknown;

function install(answer: Answer) {
  const sent: { cmd: string; args: Record<string, unknown> }[] = [];
  const postMessage = vi.fn(async (text: string) => {
    const message = JSON.parse(text) as { cmd: string; args: Record<string, unknown> };
    sent.push(message);
    return JSON.stringify(await answer(message.cmd, message.args));
  });
  const win = { webkit: { messageHandlers: { zandrel: { postMessage } } } } as unknown as { __ZANDREL_BRIDGE__: Bridge; Notification: typeof Notification };
  new Function("window", "console", script)(win, console);
  return { win, sent, bridge: win.__ZANDREL_BRIDGE__ };
}

describe("the page bridge script", () => {
  let granted: boolean | null;
  beforeEach(() => {
    granted = true;
  });
  const host: Answer = (command) => (command === "plugin:notification|is_permission_granted" ? granted : command === "plugin:notification|request_permission" ? "granted" : 42);

  it("sends commands with JSON arguments, channels as their number, and returns the JSON answer", async () => {
    const { bridge, sent } = install(host);
    const channel = new bridge.Channel(() => undefined);
    await expect(bridge.invoke("plugin:shell|spawn", { program: "zandrel-server", onEvent: channel })).resolves.toBe(42);
    expect(sent.at(-1)).toEqual({ cmd: "plugin:shell|spawn", args: { program: "zandrel-server", onEvent: `__CHANNEL__:${channel.id}` } });
  });

  it("rejects with the host's error text", async () => {
    const { bridge } = install(() => {
      throw new Error("plugin:shell|execute not allowed");
    });
    await expect(bridge.invoke("plugin:shell|execute")).rejects.toThrow("plugin:shell|execute not allowed");
  });

  it("hands channel messages over in index order and closes after the last one, even when the close comes early", () => {
    const { bridge } = install(host);
    const received: unknown[] = [];
    const channel = new bridge.Channel((m) => received.push(m));
    bridge.deliver(channel.id, { index: 1, message: "b" });
    expect(received).toEqual([]);
    bridge.deliver(channel.id, { index: 0, message: "a" });
    expect(received).toEqual(["a", "b"]);
    bridge.deliver(channel.id, { end: true, index: 3 });
    expect(bridge.channelCount()).toBe(1);
    bridge.deliver(channel.id, { index: 2, message: "c" });
    expect(received).toEqual(["a", "b", "c"]);
    expect(bridge.channelCount()).toBe(0);
    bridge.deliver(channel.id, { index: 3, message: "late" });
    expect(received).toEqual(["a", "b", "c"]);
  });

  it("removes a channel at once when its close names what was already handed over", () => {
    const { bridge } = install(host);
    const channel = new bridge.Channel(() => undefined);
    bridge.deliver(channel.id, { index: 0, message: "only" });
    bridge.deliver(channel.id, { end: true, index: 1 });
    expect(bridge.channelCount()).toBe(0);
  });

  it.each([
    [true, "granted"],
    [false, "denied"],
    [null, "default"],
  ] as const)("sets the Notification permission from is_permission_granted = %s", async (answer, permission) => {
    granted = answer;
    const { win } = install(host);
    await vi.waitFor(() => expect(win.Notification.permission).toBe(permission));
  });

  it("sends a notification's options with its title, and stores the answer of a permission request", async () => {
    granted = null;
    const { win, sent } = install(host);
    new win.Notification("Reminder", { body: "Still running" });
    await vi.waitFor(() => expect(sent.at(-1)).toEqual({ cmd: "plugin:notification|notify", args: { options: { body: "Still running", title: "Reminder" } } }));
    await expect(win.Notification.requestPermission()).resolves.toBe("granted");
    expect(win.Notification.permission).toBe("granted");
  });
});
