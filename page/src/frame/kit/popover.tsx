import { Popover as PopoverPrimitive } from "radix-ui";
import type { ComponentProps } from "react";
import { cn } from "./cn";

export const Popover = (props: ComponentProps<typeof PopoverPrimitive.Root>) => <PopoverPrimitive.Root data-slot="popover" {...props} />;
export const PopoverTrigger = (props: ComponentProps<typeof PopoverPrimitive.Trigger>) => (
  <PopoverPrimitive.Trigger data-slot="popover-trigger" {...props} />
);

export const PopoverClose = (props: ComponentProps<typeof PopoverPrimitive.Close>) => <PopoverPrimitive.Close data-slot="popover-close" {...props} />;

export function PopoverContent({ className, align = "center", sideOffset = 4, ...props }: ComponentProps<typeof PopoverPrimitive.Content>) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content
        data-slot="popover-content"
        align={align}
        sideOffset={sideOffset}
        className={cn(
          "z-50 w-72 rounded-md bg-popover p-2.5 text-popover-foreground shadow-md ring-1 ring-foreground/10 outline-none",
          "data-[state=open]:animate-[kit-zoom-in_100ms_ease-out] data-[state=closed]:animate-[kit-zoom-out_100ms_ease-in]",
          className,
        )}
        {...props}
      />
    </PopoverPrimitive.Portal>
  );
}
