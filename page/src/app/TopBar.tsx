import { Link } from "react-router";
import { Button } from "../frame/kit/button";
import { Icon } from "../frame/kit/Icon";
import { Separator } from "../frame/kit/separator";
import { SidebarTrigger } from "../frame/kit/sidebar";
import { Tooltip } from "../frame/kit/tooltip";
import { NotificationCenter } from "../frame/notifications/NotificationCenter";
import { QuickSearch } from "../frame/QuickSearch";
import { TerminalDialog } from "../terminal/TerminalDialog";
import { ThemeToggle } from "../frame/ThemeToggle";

export function TopBar({ terminalOpen, setTerminalOpen }: { terminalOpen: boolean; setTerminalOpen(open: boolean): void }) {
  return (
    <header className="sticky top-0 z-30 flex h-16 shrink-0 items-center justify-between gap-4 border-b bg-background/80 px-6 backdrop-blur-md software:bg-background">
      <div className="flex items-center gap-4">
        <SidebarTrigger className="text-muted-foreground hover:text-primary" />
        <Separator orientation="vertical" className="h-6!" />
        <QuickSearch />
      </div>
      <div className="flex items-center gap-4">
        <ThemeToggle />
        <Tooltip content="Open Terminal (Ctrl+K)">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Open Terminal (Ctrl+K)"
            onClick={() => setTerminalOpen(true)}
            className="text-muted-foreground hover:text-secondary"
          >
            <Icon name="terminal" size={20} />
          </Button>
        </Tooltip>
        <TerminalDialog open={terminalOpen} onOpenChange={setTerminalOpen} />
        <NotificationCenter />
        <Link to="/settings" aria-label="Settings" className="flex size-7 items-center justify-center text-muted-foreground hover:text-primary">
          <Icon name="settings" size={20} />
        </Link>
        {/* A deeper violet in the light palette: the primary colour is too pale for 9 px letters there. */}
        <div aria-hidden className="flex size-8 items-center justify-center border bg-accent text-[9px] font-bold text-[#7e00b0] dark:text-primary">
          USR
        </div>
      </div>
    </header>
  );
}
