import { Toaster as Sonner, toast as sonner } from "sonner";

/**
 * The toast stack: bottom right above the timer bar and the task control bar (never over their
 * buttons), 4 seconds each, at
 * most 3 visible, palette colours, square corners.
 */
export function Toaster() {
  return (
    <Sonner
      position="bottom-right"
      offset={{ bottom: "calc(var(--timer-bar-height, 0px) + var(--control-bar-height, 0px) + 24px)" }}
      mobileOffset={{ bottom: "calc(var(--timer-bar-height, 0px) + var(--control-bar-height, 0px) + 16px)" }}
      closeButton
      duration={4000}
      visibleToasts={3}
      toastOptions={{
        style: {
          background: "var(--popover)",
          color: "var(--popover-foreground)",
          border: "1px solid var(--border)",
          borderRadius: "var(--radius)",
          fontFamily: "var(--font-sans)",
        },
      }}
    />
  );
}

/** A button in a toast, such as a way to what the toast is about. */
export interface ToastAction {
  label: string;
  onClick(): void;
}

/** How long a deletion can be taken back. */
export const undoSeconds = 10;

/** A success toast whose "Undo" button takes back what it reports, offered for `undoSeconds`. */
export function undoToast(message: string, undo: () => void): void {
  sonner.success(message, { action: { label: "Undo", onClick: undo }, duration: undoSeconds * 1000 });
}

/** The four kinds of toast the screens use. */
export const toast = {
  success: (message: string, action?: ToastAction) => void sonner.success(message, action && { action }),
  info: (message: string) => void sonner.info(message),
  error: (message: string) => void sonner.error(message),
  plain: (message: string) => void sonner(message),
};
