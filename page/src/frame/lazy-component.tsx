import { useEffect, useState, type ComponentType } from "react";

/**
 * A component whose module is loaded when it is first drawn, shown in the first frame after the
 * module arrives; until then it draws nothing. React's own `lazy` under a Suspense boundary holds
 * the content back for up to 300 ms after its (empty) fallback was shown, which made every first
 * visit of a screen, and every page load of one, wait that long with nothing left to do.
 *
 * A module that fails to load is thrown to the nearest error boundary; the next mount tries again.
 */
export function lazyComponent<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const start = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = undefined;
        throw error;
      },
    ));

  function LazyComponent(props: P) {
    const [, arrived] = useState<ComponentType<P>>();
    const [failure, setFailure] = useState<{ error: unknown }>();
    // Asking for the module while drawing starts its download one effect pass sooner.
    if (!loaded && !failure) void start().catch(() => undefined);
    const Shown = loaded;
    useEffect(() => {
      if (Shown) return;
      let current = true;
      start().then(
        (component) => current && arrived(() => component),
        (error: unknown) => current && setFailure({ error }),
      );
      return () => {
        current = false;
      };
    }, [Shown]);
    if (failure) throw failure.error;
    return Shown ? <Shown {...props} /> : null;
  }
  return LazyComponent;
}
