// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetDatabase } from "../../test/fixtures";
import type { SyncState } from "./sync-folder";
import { useSyncFolder } from "./use-sync-folder";

// Reads and actions overtaking each other: requests are held until the test answers them.
interface Held {
  method: string;
  /** Answers the request; resolves once the hook has read the answer's body. */
  answer(status: number, body: unknown): Promise<void>;
}
let held: Held[];

beforeEach(async () => {
  await resetDatabase();
  held = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (_url: string, init?: RequestInit) =>
        new Promise<Response>((resolve) =>
          held.push({
            method: init?.method ?? "GET",
            answer: (status, body) =>
              new Promise<void>((read) => {
                const response = new Response(JSON.stringify(body), { status });
                const json = response.json.bind(response);
                response.json = () => json().finally(read);
                resolve(response);
              }),
          }),
        ),
    ),
  );
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const off: SyncState = { folder: null, device: { id: "d".repeat(32), name: "Desk" }, devices: [], lastSync: null, error: null };
const on: SyncState = { ...off, folder: "/home/me/Sync" };

/** The next request of `method` not yet answered, once it has been sent. */
async function next(method: string): Promise<Held> {
  let found: Held | undefined;
  await waitFor(() => expect((found = held.find((h) => h.method === method))).toBeDefined());
  held.splice(held.indexOf(found!), 1);
  return found!;
}
/** Lets the hook finish handling an answer whose body it has read: the promise jobs left. */
const handled = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
const readAgain = () => document.dispatchEvent(new Event("visibilitychange"));

describe("useSyncFolder", () => {
  it("shows the refusal of an action even when a read sent after it answers first", async () => {
    const { result } = renderHook(useSyncFolder);
    (await next("GET")).answer(200, off);
    await waitFor(() => expect(result.current.state).toEqual(off));

    let joined: Promise<boolean>;
    act(() => void (joined = result.current.change({ folder: "/not/there" })));
    const put = await next("PUT");
    readAgain();
    await (await next("GET")).answer(200, off);
    await handled();
    void put.answer(400, { error: "The sync folder does not exist" });
    expect(await joined!).toBe(false);
    await waitFor(() => expect(result.current.refusal).toBe("The sync folder does not exist"));
    expect(result.current.reachable).toBe(true);
  });

  it("keeps the state an action answered over an older read that answers later, and clears the refusal", async () => {
    const { result } = renderHook(useSyncFolder);
    (await next("GET")).answer(200, off);
    await waitFor(() => expect(result.current.state).toEqual(off));
    act(() => void result.current.change({ folder: "/not/there" }));
    (await next("PUT")).answer(400, { error: "The sync folder does not exist" });
    await waitFor(() => expect(result.current.refusal).toBeDefined());

    readAgain();
    const olderRead = await next("GET");
    act(() => void result.current.change({ folder: on.folder }));
    (await next("PUT")).answer(200, on);
    await waitFor(() => expect(result.current.state).toEqual(on));
    await olderRead.answer(200, off);
    await handled();
    expect(result.current.state).toEqual(on);
    expect(result.current.refusal).toBeUndefined();
  });

  it("says when nothing answers, and reads again once shown", async () => {
    const { result } = renderHook(useSyncFolder);
    const first = await next("GET");
    first.answer(503, "down");
    await waitFor(() => expect(result.current.reachable).toBe(false));
    readAgain();
    (await next("GET")).answer(200, on);
    await waitFor(() => expect(result.current.reachable).toBe(true));
    expect(result.current.state).toEqual(on);
  });
});
