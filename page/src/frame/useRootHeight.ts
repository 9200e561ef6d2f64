import { useLayoutEffect, type DependencyList, type RefObject } from "react";

/**
 * Keeps a custom property on the root (`--timer-bar-height`, `--control-bar-height`) equal to the
 * rendered height of a fixed bar, and 0px while it is not shown, so that the content and the
 * toasts stay clear of it.
 */
export function useRootHeight(property: string, bar: RefObject<HTMLElement | null>, shown: boolean, deps: DependencyList) {
  useLayoutEffect(() => {
    const root = document.documentElement.style;
    const element = bar.current;
    if (!shown || !element) {
      root.setProperty(property, "0px");
      return;
    }
    const write = () => root.setProperty(property, `${element.getBoundingClientRect().height}px`);
    write();
    const observer = new ResizeObserver(write);
    observer.observe(element);
    return () => {
      observer.disconnect();
      root.setProperty(property, "0px");
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names what changes the bar's height
  }, [property, bar, shown, ...deps]);
}
