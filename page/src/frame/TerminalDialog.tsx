import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./kit/dialog";

/** The terminal's dialog; its console is drawn inside `data-terminal-console`. */
export function TerminalDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="h-[70vh] max-w-[calc(100%-2rem)] gap-0 bg-[#0a0a0a] p-0 sm:max-w-4xl" aria-describedby={undefined}>
        <DialogTitle className="border-b px-4 py-2 font-mono text-xs tracking-widest text-muted-foreground uppercase">Terminal</DialogTitle>
        <div data-terminal-console className="flex-1 p-4 font-mono text-sm text-tertiary">
          <DialogDescription className="sr-only">The command console</DialogDescription>
        </div>
      </DialogContent>
    </Dialog>
  );
}
