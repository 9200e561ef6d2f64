// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { Component, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { lazyComponent } from "./lazy-component";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

class Boundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? <p>failed</p> : this.props.children;
  }
}

const Greeting = ({ name }: { name: string }) => <p>hello {name}</p>;

/** Lets promise callbacks and React's scheduled work run, without letting any timer fire. */
const settle = () => act(() => new Promise<void>((resolve) => setImmediate(resolve)));
/** The same outside `act`, whose own queue would skip the timers React keeps in a real page. */
const settleAsInAPage = async () => {
  for (let turn = 0; turn < 20; turn++) await new Promise<void>((resolve) => setImmediate(resolve));
};
const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = true;
});

describe("lazyComponent", () => {
  it("draws nothing until the module arrives, then the component with its props, with no timer to wait for", async () => {
    // React's own lazy screens wait on a 300 ms timer after the fallback; none may fire here.
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    vi.useFakeTimers({ toFake: ["setTimeout", "setInterval"] });
    const module = deferred<typeof Greeting>();
    const load = vi.fn(() => module.promise);
    const Lazy = lazyComponent(load);
    const { container } = render(<Lazy name="Ada" />);
    expect(container.textContent).toBe("");
    module.resolve(Greeting);
    await settleAsInAPage();
    expect(screen.getByText("hello Ada")).toBeTruthy();
    // A later mount draws in its first frame and loads nothing again.
    render(<Lazy name="Grace" />);
    await settleAsInAPage();
    expect(screen.getByText("hello Grace")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("hands a failed load to the error boundary, and the next mount loads again", async () => {
    const first = deferred<typeof Greeting>();
    const load = vi.fn<() => Promise<typeof Greeting>>().mockReturnValueOnce(first.promise).mockResolvedValueOnce(Greeting);
    const Lazy = lazyComponent(load);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const failing = render(
      <Boundary>
        <Lazy name="Ada" />
      </Boundary>,
    );
    first.reject(new Error("offline"));
    await settle();
    expect(failing.getByText("failed")).toBeTruthy();
    quiet.mockRestore();
    failing.unmount();

    const again = render(<Lazy name="Ada" />);
    await settle();
    expect(again.getByText("hello Ada")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
