// Records the requests the page sends to the companion server, in place of the network.
import { vi } from "vitest";

export interface SentRequest {
  url: string;
  method: string;
  contentType?: string;
  body?: unknown;
}

export function recordRequests() {
  const sent: SentRequest[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const headers = (init.headers ?? {}) as Record<string, string>;
    sent.push({
      url,
      method: init.method ?? "GET",
      contentType: headers["Content-Type"],
      body: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
    });
    return new Response(null, { status: 204 });
  });
  vi.stubGlobal("fetch", fetch);
  return {
    sent,
    /** Waits until `count` requests were sent (the port is read before each one). */
    async settled(count: number) {
      await vi.waitFor(() => {
        if (sent.length < count) throw new Error(`${sent.length} of ${count} requests sent`);
      });
      // Give a stray extra request the chance to show itself.
      await new Promise((r) => setTimeout(r, 20));
      return sent.map(({ url, method, body }) => ({ path: new URL(url).pathname, method, body }));
    },
  };
}
