import { useState } from "react";
import { Outlet } from "react-router";
import { RecoveryOffer } from "../screens/settings/RecoveryOffer";
import { AppSidebar } from "../frame/AppSidebar";
import { useBackupFailures } from "../frame/backup-failures";
import { CompanionNotice } from "../frame/CompanionNotice";
import { ScreenBoundary } from "../frame/ErrorBoundary";
import { SidebarInset, SidebarProvider, useSidebar } from "../frame/kit/sidebar";
import { TooltipProvider } from "../frame/kit/tooltip";
import { ReminderScheduler } from "../frame/notifications/ReminderScheduler";
import { useGlobalShortcuts } from "../frame/shortcuts";
import { TimerBar } from "../frame/timer-bar/TimerBar";
import { Toaster } from "../frame/toast";
import { AwayDialog } from "../frame/time-away/AwayDialog";
import { useTimeAway } from "../frame/time-away/useTimeAway";
import { TopBar } from "./TopBar";
import { useScrollRestoration } from "../frame/useScrollRestoration";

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
