import { useEffect, useRef } from "react";
import { isNativeHost } from "../native/native-host";

export interface ShortcutActions {
  toggleSidebar(): void;
  toggleTerminal(): void;
}

function isTextEntry(element: Element | null) {
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;
}

/** True while the terminal console holds the keyboard: it keeps other Ctrl combinations for itself. */
function inConsole(element: Element | null) {
  return element?.closest("[data-terminal-console]") != null;
}

/** The application-wide keyboard shortcuts. Key values are compared exactly (Shift changes them). */
export function handleShortcut(event: KeyboardEvent, actions: ShortcutActions, nativeHost: boolean): void {
  const command = event.ctrlKey || event.metaKey;
  const focused = document.activeElement;
  if (command && event.key === "k") {
    event.preventDefault();
    actions.toggleTerminal();
  } else if (command && event.key === "b" && !inConsole(focused)) {
    event.preventDefault();
    actions.toggleSidebar();
  } else if (command && event.key === "r" && nativeHost && !inConsole(focused)) {
    event.preventDefault();
    location.reload();
  } else if (!command && event.key === "`" && !isTextEntry(focused)) {
    event.preventDefault();
    actions.toggleTerminal();
  }
}

export function useGlobalShortcuts(actions: ShortcutActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const nativeHost = isNativeHost();
    const listener = (event: KeyboardEvent) => handleShortcut(event, latest.current, nativeHost);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);
}
