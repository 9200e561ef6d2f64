import { useEffect, useRef } from "react";
import { cn } from "../../frame/kit/cn";
import { Icon } from "../../frame/kit/Icon";
import { Tooltip } from "../../frame/kit/tooltip";
import { isProjectColor } from "../../store/project-color";
import { isPresetColor, projectColorPresets } from "./project-actions";

const swatch = "relative grid size-10 place-items-center transition-transform focus-visible:ring-[3px] focus-visible:ring-ring/50";
const selectedRing = (color: string) => ({ background: color, outline: `2px solid ${color}`, outlineOffset: 2 });

interface Props {
  color: string;
  custom: boolean;
  /** A new colour, and whether it came from the custom chooser. */
  onChange(color: string, custom: boolean): void;
}

/** The preset swatches and a custom swatch that opens the platform's colour chooser. */
export function ColorPicker({ color, custom, onChange }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const opening = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(opening.current), []);
  const customShown = custom && !isPresetColor(color);
  return (
    <div role="group" aria-label="Neon_Accent_Signature" className="flex flex-wrap gap-3">
      {projectColorPresets.map((preset) => {
        const selected = preset.value === color;
        return (
          <Tooltip key={preset.value} content={preset.name}>
            <button
              type="button"
              aria-label={preset.name}
              aria-pressed={selected}
              onClick={() => onChange(preset.value, false)}
              className={cn(swatch, !selected && "hover:scale-110")}
              style={selected ? selectedRing(preset.value) : { background: preset.value }}
            >
              {selected && <Icon name="check" className="text-black" />}
            </button>
          </Tooltip>
        );
      })}
      <Tooltip content="Custom color">
        <button
          type="button"
          aria-label="Custom color"
          aria-pressed={customShown}
          onClick={() => {
            onChange(color, true);
            clearTimeout(opening.current);
            opening.current = setTimeout(() => input.current?.click(), 100);
          }}
          className={cn(swatch, !customShown && "border-2 border-dashed border-muted-foreground/50")}
          style={customShown ? selectedRing(color) : undefined}
        >
          <Icon name={customShown ? "check" : "add"} className={customShown ? "text-black" : "text-muted-foreground"} />
        </button>
      </Tooltip>
      <input
        ref={input}
        type="color"
        tabIndex={-1}
        aria-hidden
        className="sr-only"
        value={isProjectColor(color) ? color.toLowerCase() : "#000000"}
        onChange={(e) => isProjectColor(e.target.value) && onChange(e.target.value.toLowerCase(), true)}
      />
    </div>
  );
}
