import { TooltipWithBounds } from "@visx/tooltip";
import type { CSSProperties } from "react";

/** The box around a chart's tooltip: its background, border and type, as each chart sets them. */
export interface TooltipLook {
  background: string;
  border: string;
  fontSize: number;
  radius?: number;
  title?: CSSProperties;
}

export interface TooltipContent {
  title: string;
  lines: { label: string; value: string; color?: string }[];
}

/** A tooltip box at a point of its chart (the chart's container is positioned). */
export function ChartTooltip({ at, look, content }: { at: { x: number; y: number }; look: TooltipLook; content: TooltipContent }) {
  return (
    <TooltipWithBounds
      left={at.x}
      top={at.y}
      unstyled
      applyPositionStyle
      style={{
        background: look.background,
        border: `1px solid ${look.border}`,
        borderRadius: look.radius ?? 4,
        fontSize: look.fontSize,
        color: "#ffffff",
        padding: "6px 10px",
        pointerEvents: "none",
        zIndex: 10,
        lineHeight: 1.5,
      }}
    >
      <div style={{ textTransform: "uppercase", letterSpacing: "0.1em", ...look.title }}>{content.title}</div>
      {content.lines.map((line) => (
        <div key={line.label} style={{ color: line.color ?? "#ffffff" }}>
          {line.label} : {line.value}
        </div>
      ))}
    </TooltipWithBounds>
  );
}

/** The look most panels share: a dark box with a border in the panel's accent. */
export const panelTooltip = (border: string, fontSize = 12): TooltipLook => ({ background: "#1a1a1a", border, fontSize, title: { color: "#ffffff" } });
