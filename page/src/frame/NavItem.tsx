import { Link, useLocation } from "react-router";
import { cn } from "./kit/cn";
import { Icon } from "./kit/Icon";
import { useSidebar } from "./kit/sidebar";
import type { NavEntry } from "./navItems";

/** Whether a location is exactly the item's path (letter case and one trailing slash aside). */
export function isActivePath(pathname: string, to: string): boolean {
  const normalise = (path: string) => (path.length > 1 ? path.replace(/\/$/, "") : path).toLowerCase();
  return normalise(pathname) === normalise(to);
}

export function NavItem({ to, icon, label }: NavEntry) {
  const { pathname } = useLocation();
  const { isMobile, setOpenMobile } = useSidebar();
  const active = isActivePath(pathname, to);
  return (
    <Link
      to={to}
      aria-current={active ? "page" : undefined}
      data-active={active}
      onClick={() => isMobile && setOpenMobile(false)}
      className={cn(
        "flex items-center gap-3 border-l-2 px-3 py-2 font-headline text-xs tracking-widest uppercase transition-colors duration-200",
        active ? "border-secondary text-secondary" : "border-transparent text-sidebar-foreground hover:text-secondary/80",
      )}
    >
      <Icon name={icon} size={18} />
      <span>{label}</span>
    </Link>
  );
}
