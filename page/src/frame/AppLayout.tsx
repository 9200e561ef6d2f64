import { useState } from "react";
import { Outlet } from "react-router";
import { RecoveryOffer } from "../screens/settings/RecoveryOffer";
import { AppSidebar } from "./AppSidebar";
import { useBackupFailures } from "./backup-failures";
import { CompanionNotice } from "./CompanionNotice";
import { ScreenBoundary } from "./ErrorBoundary";
import { SidebarInset, SidebarProvider, useSidebar } from "./kit/sidebar";
import { TooltipProvider } from "./kit/tooltip";
import { ReminderScheduler } from "./notifications/ReminderScheduler";
import { useGlobalShortcuts } from "./shortcuts";
import { TimerBar } from "./timer-bar/TimerBar";
import { Toaster } from "./toast";
import { AwayDialog } from "./time-away/AwayDialog";
import { useTimeAway } from "./time-away/useTimeAway";
import { TopBar } from "./TopBar";
import { useScrollRestoration } from "./useScrollRestoration";

function Shortcuts({ toggleTerminal }: { toggleTerminal(): void }) {
  const { toggleSidebar } = useSidebar();
  useGlobalShortcuts({ toggleSidebar, toggleTerminal });
  return null;
}

export function AppLayout() {
  const [terminalOpen, setTerminalOpen] = useState(false);
  useScrollRestoration();
  useBackupFailures();
  useTimeAway();
  return (
    <TooltipProvider>
      <SidebarProvider>
        <Shortcuts toggleTerminal={() => setTerminalOpen((open) => !open)} />
        <ReminderScheduler />
        <AppSidebar />
        <SidebarInset>
          <TopBar terminalOpen={terminalOpen} setTerminalOpen={setTerminalOpen} />
          <CompanionNotice />
          <div data-slot="content" className="flex-1 px-6 pt-4 pb-[max(1rem,var(--timer-bar-height,0px))]">
            <ScreenBoundary>
              <Outlet />
            </ScreenBoundary>
          </div>
          <TimerBar />
        </SidebarInset>
        <Toaster />
        <RecoveryOffer />
        <AwayDialog />
      </SidebarProvider>
    </TooltipProvider>
  );
}
