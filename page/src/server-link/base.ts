import { storedSetting } from "../store/settings";

export function serverBaseUrl(port: number): string {
  return `http://localhost:${port}`;
}

export type HttpMethod = "GET" | "POST" | "PATCH" | "DELETE";

/**
 * Sends one request to the companion server and returns at once. The answer is never read and
 * every failure is swallowed: the local database never waits for the server.
 */
export function sendToServer(path: string, method: HttpMethod, body?: unknown): void {
  void storedSetting("serverPort")
    .then((port) =>
      fetch(`${serverBaseUrl(port)}${path}`, {
        method,
        ...(body === undefined ? {} : { headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) }),
      }),
    )
    .catch(() => undefined);
}
