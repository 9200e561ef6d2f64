import type { ReactNode } from "react";
import { useNow } from "../hooks/clock";
import { totalAt, type RunningTotal } from "../time/running-total";

/**
 * Shows a total as `show` draws it. With an open session it follows the clock, and only this
 * leaf redraws each second; otherwise it is drawn once.
 */
export function RunningTime({ total, show }: { total: RunningTotal; show: (ms: number) => ReactNode }) {
  return total.openStarts.length ? <Ticking total={total} show={show} /> : <>{show(total.closed)}</>;
}

function Ticking({ total, show }: { total: RunningTotal; show: (ms: number) => ReactNode }) {
  return <>{show(totalAt(total, useNow()))}</>;
}
