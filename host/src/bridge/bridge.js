// The page bridge: installed by the host into the top frame of its window before any page script
// runs. It gives the page `invoke` (a named native command with JSON arguments and a promise of its
// JSON answer), ordered message channels from the host, and a `Notification` that goes through the
// host's notification service.
(() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zandrel;
  if (!handler || window.__ZANDREL_BRIDGE__) return;

  /** @type {Map<number, Channel>} */
  const channels = new Map();
  let nextChannelId = 1;

  /**
   * Messages from the host, handed to `onmessage` strictly in `index` order: one that arrives
   * early waits for those before it. A closing message {end: true, index: n} removes the channel
   * once the first n messages have been handed over.
   */
  class Channel {
    constructor(onmessage) {
      this.id = nextChannelId++;
      this.onmessage = onmessage;
      this.nextIndex = 0;
      this.held = new Map();
      this.endIndex = undefined;
      channels.set(this.id, this);
    }
    toJSON() {
      return `__CHANNEL__:${this.id}`;
    }
  }

  function deliver(channelId, message) {
    const channel = channels.get(channelId);
    if (!channel || typeof message !== "object" || message === null || !Number.isInteger(message.index)) return;
    if (message.end === true) channel.endIndex = message.index;
    else if (message.index >= channel.nextIndex) channel.held.set(message.index, message.message);
    while (channel.held.has(channel.nextIndex)) {
      const next = channel.held.get(channel.nextIndex);
      channel.held.delete(channel.nextIndex);
      channel.nextIndex += 1;
      try {
        channel.onmessage(next);
      } catch (error) {
        console.error(error);
      }
    }
    if (channel.endIndex !== undefined && channel.nextIndex >= channel.endIndex) channels.delete(channelId);
  }

  async function invoke(command, args = {}) {
    let answer;
    try {
      answer = await handler.postMessage(JSON.stringify({ cmd: command, args }));
    } catch (error) {
      throw new Error(error && error.message ? error.message : String(error));
    }
    return typeof answer === "string" ? JSON.parse(answer) : answer;
  }

  let permission = "default";

  class Notification {
    constructor(title, options) {
      const withTitle = typeof options === "object" && options !== null ? { ...options, title } : { title };
      invoke("plugin:notification|notify", { options: Object.freeze(withTitle) }).catch(() => undefined);
    }
    static get permission() {
      return permission;
    }
    static async requestPermission() {
      const answer = await invoke("plugin:notification|request_permission");
      permission = answer === "prompt" || answer === "prompt-with-rationale" ? "default" : answer;
      return answer;
    }
  }

  Object.defineProperty(window, "Notification", { value: Notification, writable: false, configurable: false });
  Object.defineProperty(window, "__ZANDREL_BRIDGE__", {
    value: Object.freeze({ invoke, Channel, deliver, channelCount: () => channels.size }),
    writable: false,
    configurable: false,
  });

  invoke("plugin:notification|is_permission_granted").then(
    (granted) => {
      permission = granted === null ? "default" : granted ? "granted" : "denied";
    },
    () => undefined,
  );
})();
