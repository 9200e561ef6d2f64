import { useState } from "react";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../frame/kit/dropdown-menu";
import { Icon } from "../../frame/kit/Icon";
import { exportRawData, type ExportFormat } from "./export-data";

const formats: readonly { format: ExportFormat; label: string; detail: string }[] = [
  { format: "csv", label: "CSV", detail: "one row per session" },
  { format: "json", label: "JSON", detail: "all tasks, projects and sessions" },
];

/** "Export Raw Data" and its menu of formats; one export at a time. */
export function ExportMenu() {
  const [busy, setBusy] = useState(false);
  const run = (format: ExportFormat) => {
    setBusy(true);
    void exportRawData(format).finally(() => setBusy(false));
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        disabled={busy}
        aria-busy={busy}
        className="flex items-center gap-1 border border-border px-3 py-1.5 text-[10px] font-bold tracking-widest uppercase hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none disabled:opacity-50"
      >
        <Icon name="download" size={14} />
        {busy ? "Exporting…" : "Export Raw Data"}
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {formats.map(({ format, label, detail }) => (
          <DropdownMenuItem key={format} onSelect={() => run(format)}>
            <span className="font-bold">{label}</span>
            <span className="text-xs text-muted-foreground">{detail}</span>
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
