import { useRef, type KeyboardEvent } from "react";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../frame/kit/dialog";
import { Icon } from "../frame/kit/Icon";
import { lazyComponent } from "../frame/lazy-component";
import { terminalData } from "./early-keys";

const TerminalConsole = lazyComponent(() => import("./TerminalConsole").then((m) => m.default));

/** The terminal's window over any screen. Closing it discards the console; only the history stays. */
export function TerminalDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  // Until the console has the keyboard, the dialog itself holds the focus and keeps what is typed.
  const early = useRef<string[] | null>(null);
  const keepEarly = (event: KeyboardEvent) => {
    const data = early.current && terminalData(event);
    if (!data) return;
    event.preventDefault();
    event.stopPropagation();
    early.current!.push(data);
  };
  const takeEarlyInput = () => {
    const typed = early.current ?? [];
    early.current = null;
    return typed;
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="flex h-[75vh] w-[90vw] max-w-[56rem] flex-col gap-0 overflow-hidden rounded-none p-0 sm:max-w-[56rem]"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          early.current = [];
          (event.currentTarget as HTMLElement).focus();
        }}
        onKeyDown={keepEarly}
      >
        <DialogTitle className="sr-only">Zandrel Terminal</DialogTitle>
        <DialogDescription className="sr-only">A command console for tasks and projects. Type help for its commands.</DialogDescription>
        <div className="flex h-10 shrink-0 items-center justify-between border-b bg-card/50 pr-12 pl-4">
          <div className="flex items-center gap-2 text-secondary">
            <Icon name="terminal" size={16} />
            <span className="text-[10px] font-bold tracking-widest uppercase">Zandrel Terminal</span>
          </div>
          <span className="text-[9px] text-muted-foreground">ESC to close · Ctrl+K to toggle</span>
        </div>
        <div className="min-h-0 flex-1">
          <TerminalConsole onClose={() => onOpenChange(false)} takeEarlyInput={takeEarlyInput} />
        </div>
      </DialogContent>
    </Dialog>
  );
}
