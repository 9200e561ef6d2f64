import { useId, useState } from "react";
import { exportCalendar } from "./import-from";

const buttonClass = "border border-secondary px-3 py-2 text-xs font-black tracking-widest whitespace-nowrap text-secondary uppercase hover:bg-secondary/10";

/** "EXPORT_ICS": every task as a calendar to-do, and the time entries as events when ticked. */
export function ExportIcs() {
  const [sessions, setSessions] = useState(false);
  const id = useId();
  return (
    <div className="flex flex-1 items-center gap-3">
      <button type="button" className={`${buttonClass} flex-1`} onClick={() => void exportCalendar(sessions)}>EXPORT_ICS</button>
      <label htmlFor={id} className="flex items-center gap-2 text-xs whitespace-nowrap">
        <input id={id} type="checkbox" className="accent-secondary" checked={sessions} onChange={(e) => setSessions(e.target.checked)} />
        Include time entries
      </label>
    </div>
  );
}
