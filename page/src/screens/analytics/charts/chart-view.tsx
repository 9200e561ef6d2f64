// A chart's values without a mouse: the same numbers as a table, and a toggle between the two views.
import { createContext, useContext, useState, type ReactNode } from "react";
import { cn } from "../../../frame/kit/cn";

const ShownAsTable = createContext(false);

/** True inside a panel whose reader asked for its chart as a table. */
export const useShownAsTable = () => useContext(ShownAsTable);

/** Holds whether a panel shows its chart or the table, and the button that switches (pressed while the table shows). */
export function useChartView(): { asTable: boolean; toggle: ReactNode; provide: (children: ReactNode) => ReactNode } {
  const [asTable, setAsTable] = useState(false);
  return {
    asTable,
    toggle: (
      <button
        type="button"
        aria-pressed={asTable}
        onClick={() => setAsTable((shown) => !shown)}
        className={cn(
          "min-h-6 px-3 py-1 text-[10px] font-bold tracking-widest uppercase focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
          asTable ? "bg-primary text-primary-foreground" : "bg-muted text-foreground hover:bg-muted/70",
        )}
      >
        Show as table
      </button>
    ),
    provide: (children) => <ShownAsTable.Provider value={asTable}>{children}</ShownAsTable.Provider>,
  };
}

/** A chart's numbers as rows: the first column names each row. */
export function ChartTable({ caption, columns, rows }: { caption: string; columns: readonly string[]; rows: readonly (readonly string[])[] }) {
  return (
    // A wide table scrolls sideways; the keyboard can scroll it once it holds the focus.
    <div tabIndex={0} role="region" aria-label={caption} className="overflow-x-auto focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
      <table className="w-full text-left text-xs">
        <caption className="sr-only">{caption}</caption>
        <thead className="text-[10px] tracking-widest text-muted-foreground uppercase">
          <tr>
            {columns.map((column) => (
              <th key={column} scope="col" className="px-3 py-2 font-bold">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map(([name, ...values], i) => (
            <tr key={i} className="border-t border-border/50">
              <th scope="row" className="px-3 py-2 font-bold">
                {name}
              </th>
              {values.map((value, j) => (
                <td key={j} className="px-3 py-2 font-mono">
                  {value}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
