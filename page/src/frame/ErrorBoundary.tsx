import { Component, type ErrorInfo, type ReactNode } from "react";
import { Link, useLocation } from "react-router";
import { buttonVariants } from "./kit/button";
import { cn } from "./kit/cn";
import { Icon } from "./kit/Icon";

interface BoundaryProps {
  /** What is shown in place of the children once they have failed. */
  fallback: ReactNode;
  children: ReactNode;
}

/** Catches what its children throw while rendering, logs it and shows `fallback` instead. */
class ErrorBoundary extends Component<BoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("[frame] a screen failed:", error, info.componentStack);
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

function ScreenFailed() {
  return (
    <div role="alert" data-slot="screen-error" className="mx-auto flex min-h-[40vh] max-w-md flex-col items-center justify-center gap-4 text-center">
      <Icon name="error" size={32} className="text-destructive" />
      <p className="text-sm tracking-widest uppercase">Something went wrong on this screen</p>
      <Link to="/dashboard" className={cn(buttonVariants())}>
        <Icon name="home" size={18} />
        Dashboard
      </Link>
    </div>
  );
}

/**
 * One screen's boundary: a failing screen leaves the frame usable. It starts afresh at every
 * address, so going elsewhere (or back) tries again.
 */
export function ScreenBoundary({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <ErrorBoundary key={pathname} fallback={<ScreenFailed />}>
      {children}
    </ErrorBoundary>
  );
}

/** The whole frame's boundary: the last resort, which offers a fresh start of the page. */
export function FrameBoundary({ children }: { children: ReactNode }) {
  return (
    <ErrorBoundary
      fallback={
        <div role="alert" className="flex min-h-screen flex-col items-center justify-center gap-4 p-8 text-center">
          <p className="text-sm tracking-widest uppercase">Something went wrong</p>
          <a href="/dashboard" className={cn(buttonVariants())}>
            Reload
          </a>
        </div>
      }
    >
      {children}
    </ErrorBoundary>
  );
}
