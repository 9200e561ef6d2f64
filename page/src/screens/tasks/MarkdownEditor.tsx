import { useState } from "react";
import { cn } from "../../frame/kit/cn";
import { MarkdownView } from "./MarkdownView";

interface Props {
  value: string;
  onChange(text: string): void;
  placeholder?: string;
  rows?: number;
  id?: string;
}

/** A text area with a rendered preview; starts in Edit mode each time it is shown. */
export function MarkdownEditor({ value, onChange, placeholder, rows = 5, id }: Props) {
  const [mode, setMode] = useState<"edit" | "preview">("edit");
  return (
    <div data-slot="markdown-editor" className="flex flex-col gap-2">
      <div className="flex gap-1" role="group" aria-label="Editor mode">
        {(["edit", "preview"] as const).map((m) => (
          <button
            key={m}
            type="button"
            aria-pressed={mode === m}
            onClick={() => setMode(m)}
            className={cn("px-2 py-0.5 text-[10px] font-bold tracking-widest uppercase", mode === m ? "bg-primary text-primary-foreground" : "bg-muted text-muted-foreground")}
          >
            {m === "edit" ? "Edit" : "Preview"}
          </button>
        ))}
      </div>
      {mode === "edit" ? (
        <textarea
          id={id}
          value={value}
          rows={rows}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
          className="w-full resize-y border bg-input p-3 text-sm placeholder:text-muted-foreground focus:border-primary"
        />
      ) : (
        <div className="min-h-[120px] bg-input p-3">
          {value ? <MarkdownView text={value} /> : <p className="text-sm text-muted-foreground/60 italic">Nothing to preview</p>}
        </div>
      )}
    </div>
  );
}
