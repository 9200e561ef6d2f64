import { useEffect, useState } from "react";
import { csvRoleNames, csvRoles, type CsvRole } from "../../import/csv";
import { withCsvMapping } from "../../import/detect";
import { formatNames, type MappingRow } from "../../import/plan";
import { outcomeSummary, previewImport, type ImportOutcome } from "../../import/write-import";
import { errorText } from "./recovery";
import type { ChosenFile } from "./import-from";

type Read = Extract<ChosenFile, { read: unknown }>;

/** What a file would add, before anything is written: counts, the mapping used, and what is left out. */
export function ImportPreview({ chosen, onChange, events, onEvents }: { chosen: Read; onChange: (chosen: Read) => void; events: boolean; onEvents: (events: boolean) => void }) {
  const { read } = chosen;
  const plan = read.plan;
  const [outcome, setOutcome] = useState<ImportOutcome | string>();

  useEffect(() => {
    let current = true;
    setOutcome(undefined);
    if (plan) void previewImport(plan, { events }).then((o) => current && setOutcome(o), (error: unknown) => current && setOutcome(errorText(error)));
    return () => void (current = false);
  }, [plan, events]);

  const offersEvents = plan?.sessions.some((session) => session.fromEvent);
  return (
    <div className="flex flex-col gap-3 text-xs">
      <p>
        <span className="font-bold">{chosen.name}</span> is a {formatNames[read.format]} file.
      </p>
      {read.format === "csv" && (
        <fieldset className="flex flex-col gap-1 border border-border p-2">
          <legend className="px-1 font-bold">Columns</legend>
          {read.table.headers.map((header, column) => (
            <label key={column} className="flex items-center justify-between gap-2">
              <span className="truncate">{header || `Column ${column + 1}`}</span>
              <select
                value={read.mapping[column]}
                className="border border-input bg-background px-2 py-1 text-foreground"
                onChange={(e) => onChange({ ...chosen, read: withCsvMapping(read.table, read.mapping.map((role, i) => (i === column ? (e.target.value as CsvRole) : role))) })}
              >
                {csvRoles.map((role) => (
                  <option key={role} value={role}>{csvRoleNames[role]}</option>
                ))}
              </select>
            </label>
          ))}
        </fieldset>
      )}
      {read.format === "csv" && read.problem && <p role="alert" className="text-destructive">{chosen.name}: {read.problem}</p>}
      {offersEvents && (
        <label className="flex items-center gap-2">
          <input type="checkbox" className="accent-secondary" checked={events} onChange={(e) => onEvents(e.target.checked)} />
          Import events as time entries
        </label>
      )}
      {plan && (
        <div role="status" aria-live="polite" data-slot="import-summary">
          {outcome === undefined ? "Reading what is there…" : typeof outcome === "string" ? outcome : (
            <>
              <p className="font-bold">Will add: {outcomeSummary(outcome)}</p>
              {outcome.alreadyImported > 0 && <p>{outcome.alreadyImported} already imported: left as they are.</p>}
            </>
          )}
        </div>
      )}
      {plan && <Mapping caption="Statuses" rows={plan.statuses} />}
      {plan && <Mapping caption="Priorities" rows={plan.priorities} />}
      {plan && plan.skipped.length > 0 && (
        <section aria-label="Skipped">
          <h3 className="font-bold">Skipped ({plan.skipped.length})</h3>
          <ul className="max-h-32 list-disc overflow-y-auto pl-5">
            {plan.skipped.map((item, i) => (
              <li key={i}>{item.what}: {item.reason}</li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

const shown = (value: string) => value.replace(/_/g, " ");

function Mapping({ caption, rows }: { caption: string; rows: MappingRow[] }) {
  if (!rows.length) return null;
  return (
    <table className="w-full text-left">
      <caption className="text-left font-bold">{caption}</caption>
      <thead>
        <tr className="text-muted-foreground"><th scope="col">In the file</th><th scope="col">Here</th><th scope="col" className="text-right">Records</th></tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={`${row.from}>${row.to}`}><td>{row.from}</td><td>{shown(row.to)}</td><td className="text-right">{row.count}</td></tr>
        ))}
      </tbody>
    </table>
  );
}
