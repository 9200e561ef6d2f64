import { freePort, startProgram, waitUntil, type Started } from "./processes";

/** A minimal client of the W3C WebDriver protocol, enough to drive the real window. */
export class WebDriverSession {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await response.json()) as { value: T & { error?: string; message?: string } };
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${json.value.error} ${json.value.message ?? ""}`);
    return json.value;
  }

  url() {
    return this.call<string>("GET", "/url");
  }
  navigate(url: string) {
    return this.call<null>("POST", "/url", { url });
  }
  refresh() {
    return this.call<null>("POST", "/refresh", {});
  }
  /** How long a script may run before the session gives up on it (30 s unless set). */
  setScriptTimeout(ms: number) {
    return this.call<null>("POST", "/timeouts", { script: ms });
  }
  /** Runs `script` (a function body) in the page; `args` are its `arguments`. */
  execute<T>(script: string, ...args: unknown[]) {
    return this.call<T>("POST", "/execute/sync", { script, args });
  }
  /** Like `execute`, but the script calls `arguments[arguments.length - 1]` with its answer. */
  executeAsync<T>(script: string, ...args: unknown[]) {
    return this.call<T>("POST", "/execute/async", { script, args });
  }
  /** The first element matching a CSS selector, as the protocol's element id. */
  async element(selector: string): Promise<string> {
    const found = await this.call<Record<string, string>>("POST", "/element", { using: "css selector", value: selector });
    return Object.values(found)[0]!;
  }
  /** Clicks the element as a user would: scrolled into view, with real pointer events. */
  click(element: string) {
    return this.call<null>("POST", `/element/${element}/click`, {});
  }
  /** Clicks like a user, once the element has stopped moving (the frame settles its layout after loading). */
  async clickSettled(selector: string) {
    // Settled: present, and in the same place over a quarter of a second of painted frames. A screen
    // shows before all of its sections have read their data, and a section that arrives moves what
    // is below it.
    const settled = `
      const done = arguments[arguments.length - 1];
      const place = () => JSON.stringify(document.querySelector(arguments[0])?.getBoundingClientRect() ?? null);
      const before = place();
      const until = performance.now() + 250;
      const frame = () => {
        if (before === "null" || place() !== before) return done(null);
        if (performance.now() >= until) return done(true);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`;
    await waitUntil(() => this.executeAsync<true | null>(settled, selector).then((still) => still ?? undefined), `${selector} to settle`);
    await this.click(await this.element(selector));
  }
  /** Clicks the button that says `text` like a user, once it is there, scrolled to the window's middle (clear of the timer bar at its foot). */
  async clickButton(text: string) {
    const mark = `pick-${text.replace(/\W/g, "")}`;
    await this.until(
      `const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]);
       if (!b) return null;
       b.dataset.pick = arguments[1];
       b.scrollIntoView({ block: "center" });
       return true;`,
      text,
      text,
      mark,
    );
    await this.clickSettled(`[data-pick="${mark}"]`);
  }
  /** Waits until the page's `script` (a function body) returns something other than null. */
  until<T>(script: string, what: string, ...args: unknown[]): Promise<T> {
    return waitUntil(() => this.execute<T | null>(script, ...args).then((value) => value ?? undefined), what);
  }
  /** Types `text` into the element with real key events. */
  type(element: string, text: string) {
    return this.call<null>("POST", `/element/${element}/value`, { text });
  }
  /** The window's content as PNG. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.call<string>("GET", "/screenshot"), "base64");
  }
  close() {
    return this.call<null>("DELETE", "");
  }
}

export interface WebDriverServer extends Started {
  newSession(program: string, args?: string[]): Promise<WebDriverSession>;
}

/** Starts WebKitWebDriver; every program it starts inherits `env` (its storage homes, its display). */
export async function startWebDriver(env: NodeJS.ProcessEnv): Promise<WebDriverServer> {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  // WebKitWebDriver prints nothing when it is ready: wait for its port instead.
  const started = await startProgram("WebKitWebDriver", [`--port=${port}`], null, env);
  await waitUntil(() => fetch(`${base}/status`).then((r) => r.ok || undefined, () => undefined), "WebKitWebDriver");
  return {
    ...started,
    async newSession(program, args = ["--automation"]) {
      const response = await fetch(`${base}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args } } },
        }),
      });
      const json = (await response.json()) as { value: { sessionId?: string; message?: string } };
      if (!json.value.sessionId) throw new Error(`no WebDriver session: ${json.value.message}`);
      return new WebDriverSession(base, json.value.sessionId);
    },
  };
}
