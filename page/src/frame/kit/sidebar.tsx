import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ComponentProps, type CSSProperties } from "react";
import { Button } from "./button";
import { cn } from "./cn";
import { Icon } from "./Icon";
import { Separator } from "./separator";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "./sheet";

export const mobileBreakpoint = 768;
const sidebarCookie = "sidebar_state";
const sidebarCookieMaxAge = 60 * 60 * 24 * 7;

export interface SidebarState {
  open: boolean;
  state: "expanded" | "collapsed";
  isMobile: boolean;
  openMobile: boolean;
  setOpen(open: boolean): void;
  setOpenMobile(open: boolean): void;
  toggleSidebar(): void;
}

const SidebarContext = createContext<SidebarState | null>(null);

export function useSidebar(): SidebarState {
  const context = useContext(SidebarContext);
  if (!context) throw new Error("useSidebar must be used within a SidebarProvider");
  return context;
}

/** Narrower than the breakpoint; false until the first measurement. */
function useIsMobile() {
  const [isMobile, setIsMobile] = useState(false);
  useEffect(() => {
    const query = window.matchMedia(`(max-width: ${mobileBreakpoint - 1}px)`);
    const update = () => setIsMobile(window.innerWidth < mobileBreakpoint);
    update();
    query.addEventListener("change", update);
    return () => query.removeEventListener("change", update);
  }, []);
  return isMobile;
}

export function SidebarProvider({ className, style, children, ...props }: ComponentProps<"div">) {
  const isMobile = useIsMobile();
  const [openMobile, setOpenMobile] = useState(false);
  // Every page load starts expanded; the cookie is written for other readers, never read back.
  const [open, setOpenState] = useState(true);
  const setOpen = useCallback((value: boolean) => {
    setOpenState(value);
    document.cookie = `${sidebarCookie}=${value}; path=/; max-age=${sidebarCookieMaxAge}`;
  }, []);
  const toggleSidebar = useCallback(() => (isMobile ? setOpenMobile((o) => !o) : setOpen(!open)), [isMobile, open, setOpen]);
  const value = useMemo<SidebarState>(
    () => ({ open, state: open ? "expanded" : "collapsed", isMobile, openMobile, setOpen, setOpenMobile, toggleSidebar }),
    [open, isMobile, openMobile, setOpen, toggleSidebar],
  );
  return (
    <SidebarContext.Provider value={value}>
      <div
        data-slot="sidebar-wrapper"
        data-sidebar-state={value.state}
        style={{ "--sidebar-width": "16rem", ...style } as CSSProperties}
        className={cn("group/sidebar-wrapper flex min-h-svh w-full", className)}
        {...props}
      >
        {children}
      </div>
    </SidebarContext.Provider>
  );
}

/** The fixed panel with its spacer on desktops; a sheet from the left on narrow windows. */
export function Sidebar({ className, children, ...props }: ComponentProps<"div">) {
  const { isMobile, state, openMobile, setOpenMobile } = useSidebar();
  if (isMobile) {
    return (
      <Sheet open={openMobile} onOpenChange={setOpenMobile}>
        <SheetContent
          data-sidebar="sidebar"
          data-slot="sidebar"
          side="left"
          showCloseButton={false}
          className="w-3/4 gap-0 bg-sidebar p-0 text-sidebar-foreground sm:max-w-96"
        >
          <SheetHeader className="sr-only">
            <SheetTitle>Sidebar</SheetTitle>
            <SheetDescription>Displays the mobile sidebar.</SheetDescription>
          </SheetHeader>
          <div className="flex h-full w-full flex-col">{children}</div>
        </SheetContent>
      </Sheet>
    );
  }
  return (
    <div data-slot="sidebar" data-state={state} className="group peer hidden text-sidebar-foreground md:block">
      <div
        data-slot="sidebar-gap"
        className="relative w-(--sidebar-width) bg-transparent transition-[width] duration-200 ease-linear group-data-[state=collapsed]:w-0"
      />
      <div
        data-slot="sidebar-container"
        className={cn(
          "fixed inset-y-0 left-0 z-10 hidden h-svh w-(--sidebar-width) border-r border-sidebar-border transition-[left] duration-200 ease-linear group-data-[state=collapsed]:left-[calc(var(--sidebar-width)*-1)] md:flex",
          className,
        )}
        {...props}
      >
        <div data-slot="sidebar-inner" className="flex h-full w-full flex-col bg-sidebar">
          {children}
        </div>
      </div>
    </div>
  );
}

export function SidebarTrigger({ className, ...props }: ComponentProps<typeof Button>) {
  const { toggleSidebar } = useSidebar();
  return (
    <Button data-slot="sidebar-trigger" variant="ghost" size="icon-sm" className={className} onClick={toggleSidebar} {...props}>
      <Icon name="side_navigation" size={20} />
      <span className="sr-only">Toggle Sidebar</span>
    </Button>
  );
}

export const SidebarInset = ({ className, ...props }: ComponentProps<"main">) => (
  <main data-slot="sidebar-inset" className={cn("relative flex w-full min-w-0 flex-1 flex-col bg-background", className)} {...props} />
);
export const SidebarHeader = ({ className, ...props }: ComponentProps<"div">) => (
  <div data-slot="sidebar-header" className={cn("flex flex-col gap-2 p-4", className)} {...props} />
);
export const SidebarFooter = ({ className, ...props }: ComponentProps<"div">) => (
  <div data-slot="sidebar-footer" className={cn("flex flex-col gap-2 p-4", className)} {...props} />
);
export const SidebarSeparator = ({ className, ...props }: ComponentProps<typeof Separator>) => (
  <Separator data-slot="sidebar-separator" className={cn("mx-4 bg-sidebar-border data-[orientation=horizontal]:w-auto", className)} {...props} />
);
export const SidebarContent = ({ className, ...props }: ComponentProps<"div">) => (
  <div data-slot="sidebar-content" className={cn("no-scrollbar flex min-h-0 flex-1 flex-col gap-2 overflow-auto", className)} {...props} />
);
export const SidebarGroup = ({ className, ...props }: ComponentProps<"div">) => (
  <div data-slot="sidebar-group" className={cn("relative flex w-full min-w-0 flex-col p-2", className)} {...props} />
);
export const SidebarMenu = ({ className, ...props }: ComponentProps<"ul">) => (
  <ul data-slot="sidebar-menu" className={cn("flex w-full min-w-0 flex-col gap-2", className)} {...props} />
);
export const SidebarMenuItem = ({ className, ...props }: ComponentProps<"li">) => (
  <li data-slot="sidebar-menu-item" className={cn("relative", className)} {...props} />
);
