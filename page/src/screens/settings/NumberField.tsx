import { useState } from "react";

/**
 * A number field that shows what is typed for as long as it has focus; the value read from the text
 * (an empty field's default, say) takes its place when the field is left.
 */
export function NumberField(props: { label: string; unit?: string; min?: number; max?: number; value: number | string; onChange: (text: string) => void; hint?: string; error?: string }) {
  const id = `field-${props.label.replace(/\W/g, "-")}`;
  const [typed, setTyped] = useState<string>();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs font-bold uppercase">{props.label}</label>
      <div className="flex items-center gap-2">
        <input id={id} type="number" min={props.min} max={props.max} value={typed ?? props.value} onBlur={() => setTyped(undefined)}
          onChange={(e) => {
            setTyped(e.target.value);
            props.onChange(e.target.value);
          }}
          aria-invalid={props.error !== undefined} aria-describedby={props.error ? `${id}-error` : undefined}
          className="w-32 border border-input bg-transparent px-3 py-2 font-mono aria-invalid:border-destructive" />
        {props.unit && <span className="text-xs text-muted-foreground">{props.unit}</span>}
      </div>
      {props.error && <p id={`${id}-error`} className="text-[10px] text-destructive">{props.error}</p>}
      {props.hint && <p className="text-[10px] text-muted-foreground">{props.hint}</p>}
    </div>
  );
}
