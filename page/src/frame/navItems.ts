export interface NavEntry {
  label: string;
  to: string;
  icon: string;
}

/** The sidebar's main navigation, in order. */
export const navItems: readonly NavEntry[] = [
  { label: "Dashboard", to: "/dashboard", icon: "dashboard" },
  { label: "Projects", to: "/projects", icon: "grid_view" },
  { label: "Analytics", to: "/analytics", icon: "insights" },
  { label: "Timeline", to: "/analytics/timeline", icon: "timeline" },
  { label: "Activity Pulse", to: "/activity", icon: "monitoring" },
  { label: "Dependencies", to: "/dependencies", icon: "account_tree" },
  { label: "Archive", to: "/archive", icon: "archive" },
];

export const settingsNavItem: NavEntry = { label: "Settings", to: "/settings", icon: "settings" };
