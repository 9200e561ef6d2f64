import type { ComponentProps } from "react";
import { DayPicker } from "react-day-picker";
import { buttonVariants } from "./button";
import { cn } from "./cn";
import { Icon } from "./Icon";

/** One month grid with previous and next buttons; 1.75rem cells. */
export function Calendar({ className, classNames, showOutsideDays = true, ...props }: ComponentProps<typeof DayPicker>) {
  return (
    <DayPicker
      data-slot="calendar"
      showOutsideDays={showOutsideDays}
      className={cn("bg-background p-2 [--cell-size:1.75rem]", className)}
      classNames={{
        months: "relative flex flex-col gap-4",
        month: "flex w-full flex-col gap-4",
        nav: "absolute inset-x-0 top-0 flex w-full items-center justify-between",
        button_previous: cn(buttonVariants({ variant: "ghost", size: "icon-sm" })),
        button_next: cn(buttonVariants({ variant: "ghost", size: "icon-sm" })),
        month_caption: "flex h-7 items-center justify-center text-sm font-medium",
        weekdays: "flex",
        weekday: "w-(--cell-size) text-[0.8rem] font-normal text-muted-foreground",
        week: "mt-1 flex w-full",
        day: "size-(--cell-size) p-0 text-center text-sm",
        day_button: "size-(--cell-size) hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/50",
        selected: "bg-muted font-bold text-foreground",
        range_middle: "bg-muted",
        today: "text-secondary",
        outside: "text-muted-foreground opacity-50",
        disabled: "opacity-50",
        ...classNames,
      }}
      components={{
        Chevron: ({ orientation }) => <Icon name={orientation === "left" ? "chevron_left" : "chevron_right"} size={18} />,
      }}
      {...props}
    />
  );
}
