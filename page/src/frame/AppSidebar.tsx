import { Link } from "react-router";
import { useSetting } from "../store/settings";
import { Icon } from "./kit/Icon";
import {
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuItem,
  SidebarSeparator,
  useSidebar,
} from "./kit/sidebar";
import { Tooltip } from "./kit/tooltip";
import { NavItem } from "./NavItem";
import { navItems, settingsNavItem } from "./navItems";

export function AppSidebar() {
  const operatorName = useSetting("operatorName") ?? "";
  const systemName = useSetting("systemName") ?? "";
  const { isMobile, setOpenMobile } = useSidebar();
  const closeOnMobile = () => isMobile && setOpenMobile(false);
  return (
    <Sidebar>
      <SidebarHeader className="px-6 pt-6 pb-4">
        <p className="text-[10px] tracking-widest text-muted-foreground uppercase">{operatorName}</p>
        <p className="font-headline text-2xl font-extrabold tracking-tighter text-primary italic">{systemName}</p>
        <p className="text-[9px] tracking-widest text-muted-foreground uppercase">V2.0.4</p>
      </SidebarHeader>
      <SidebarSeparator />
      <SidebarContent className="py-4">
        <nav aria-label="Main">
          <SidebarMenu className="px-3">
            {navItems.map((item) => (
              <SidebarMenuItem key={item.to}>
                <NavItem {...item} />
              </SidebarMenuItem>
            ))}
          </SidebarMenu>
        </nav>
      </SidebarContent>
      <SidebarFooter className="gap-3 px-3 pb-[calc(1rem+var(--timer-bar-height,0px))]">
        <NavItem {...settingsNavItem} />
        <div className="flex gap-2">
          <Link
            to="/tasks/new"
            onClick={closeOnMobile}
            className="flex flex-1 items-center justify-center gap-2 bg-primary px-3 py-2.5 text-xs font-bold tracking-widest text-primary-foreground uppercase transition-shadow hover:shadow-[0_0_20px_rgba(222,142,255,0.4)]"
          >
            <Icon name="add" size={18} />
            New Task
          </Link>
          <Tooltip content="Bulk add tasks" side="top">
            <Link
              to="/tasks/bulk"
              onClick={closeOnMobile}
              aria-label="Bulk add tasks"
              className="flex aspect-square items-center justify-center border border-secondary/30 bg-secondary/10 px-2.5 text-secondary transition-colors hover:bg-secondary/20"
            >
              <Icon name="playlist_add" size={18} />
            </Link>
          </Tooltip>
        </div>
      </SidebarFooter>
    </Sidebar>
  );
}
