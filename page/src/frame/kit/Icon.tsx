import type { ComponentProps } from "react";
import { cn } from "./cn";

/** A glyph of the icon font: the text is the icon's ligature name. Decorative unless labelled. */
export function Icon({ name, className, size, ...props }: { name: string; size?: number } & ComponentProps<"span">) {
  return (
    <span
      aria-hidden={props["aria-label"] ? undefined : true}
      data-slot="icon"
      className={cn("material-symbols-outlined select-none", className)}
      style={size ? { fontSize: size } : undefined}
      {...props}
    >
      {name}
    </span>
  );
}
