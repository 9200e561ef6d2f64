import { Tabs as TabsPrimitive } from "radix-ui";
import type { ComponentProps } from "react";
import { cn } from "./cn";

/** Horizontal by default; `vertical` stands the list beside the panels. */
export const Tabs = ({ className, orientation = "horizontal", ...props }: ComponentProps<typeof TabsPrimitive.Root>) => (
  <TabsPrimitive.Root
    data-slot="tabs"
    orientation={orientation}
    className={cn("group/tabs flex gap-2", orientation === "vertical" ? "flex-row" : "flex-col", className)}
    {...props}
  />
);

/** `default`: a muted, rounded strip; `line`: transparent, the selected trigger underlined. */
export const TabsList = ({ className, variant = "default", ...props }: ComponentProps<typeof TabsPrimitive.List> & { variant?: "default" | "line" }) => (
  <TabsPrimitive.List
    data-slot="tabs-list"
    data-variant={variant}
    className={cn(
      "group/list inline-flex w-fit items-center group-data-[orientation=vertical]/tabs:flex-col",
      variant === "default" ? "rounded-lg bg-muted p-[3px]" : "gap-1 bg-transparent",
      className,
    )}
    {...props}
  />
);

export const TabsTrigger = ({ className, ...props }: ComponentProps<typeof TabsPrimitive.Trigger>) => (
  <TabsPrimitive.Trigger
    data-slot="tabs-trigger"
    className={cn(
      "inline-flex items-center justify-center gap-2 rounded-md border-b-2 border-transparent px-4 py-2 text-xs font-bold tracking-widest text-muted-foreground uppercase transition-colors",
      "hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:pointer-events-none disabled:opacity-50",
      "data-[state=active]:bg-background data-[state=active]:text-foreground",
      "group-data-[variant=line]/list:rounded-none group-data-[variant=line]/list:data-[state=active]:border-current group-data-[variant=line]/list:data-[state=active]:bg-transparent",
      className,
    )}
    {...props}
  />
);

export const TabsContent = ({ className, ...props }: ComponentProps<typeof TabsPrimitive.Content>) => (
  <TabsPrimitive.Content data-slot="tabs-content" className={cn("flex-1 outline-none", className)} {...props} />
);
