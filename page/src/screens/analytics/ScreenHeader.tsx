import type { ReactNode } from "react";
import { primaryText, secondaryText } from "../../frame/kit/readable-color";

/** The analytics screens' heading: two words on two lines, and a status card with a pinging dot at the right. */
export function ScreenHeader({ first, second, subtitle, label, children }: { first: string; second: string; subtitle: string; label: string; children: ReactNode }) {
  return (
    <header className="flex flex-wrap items-end justify-between gap-4">
      <div>
        <h1 className="text-4xl leading-none font-black tracking-tighter uppercase md:text-5xl">
          {first}
          <br />
          <span style={{ color: primaryText }}>{second}</span>
        </h1>
        <p className="mt-2 text-[10px] tracking-[0.3em] text-muted-foreground uppercase">{subtitle}</p>
      </div>
      <div className="border-l-2 border-[#00fbfb] bg-card px-4 py-2 shadow-[0_0_15px_rgba(0,251,251,0.1)]">
        <div className="text-[10px] tracking-widest uppercase" style={{ color: secondaryText }}>
          {label}
        </div>
        <div className="flex items-center gap-2">
          <span className="relative flex size-2">
            <span className="absolute inline-flex size-full pulse-ping rounded-full bg-[#00fbfb] opacity-75" />
            <span className="relative inline-flex size-2 rounded-full bg-[#00fbfb]" />
          </span>
          {children}
        </div>
      </div>
    </header>
  );
}
