import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";

/** An overview figure: a glow in one corner (brighter while hovered), the value, and a trend line. */
export function AnalyticsStatTile({ label, value, suffix, suffixColor, glow, trendIcon, trendText, trendColor }: {
  label: string;
  value: string;
  suffix?: string;
  suffixColor?: string;
  glow: string;
  trendIcon: string;
  trendText: string;
  trendColor: string;
}) {
  return (
    <div data-slot="stat-tile" className="group relative overflow-hidden border border-border bg-card p-6">
      <div className="absolute -top-6 -right-6 size-24 opacity-20 blur-2xl transition-opacity group-hover:opacity-40" style={{ background: glow }} />
      <div className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">{label}</div>
      <div className="mt-2 text-4xl font-black tracking-tighter">
        {value}
        {suffix && (
          <span className="ml-1 text-lg" style={{ color: readableText(suffixColor ?? glow) }}>
            {suffix}
          </span>
        )}
      </div>
      <div className="mt-3 flex items-center gap-1 text-[10px] tracking-widest uppercase" style={{ color: readableText(trendColor) }}>
        <Icon name={trendIcon} size={14} />
        {trendText}
      </div>
    </div>
  );
}

/** A timeline figure: a coloured top border and corner glow, the value, and an up or down verdict. */
export function TimelineStatTile({ label, value, suffix, borderColor, trend, trendUp }: {
  label: string;
  value: string;
  suffix?: string;
  borderColor: string;
  trend: string;
  trendUp: boolean;
}) {
  return (
    <div data-slot="stat-tile" className="group relative overflow-hidden border-t-2 bg-card p-5" style={{ borderTopColor: borderColor }}>
      <div className="absolute -top-4 -right-4 size-20 opacity-10 blur-xl transition-opacity group-hover:opacity-20" style={{ background: borderColor }} />
      <div className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">{label}</div>
      <div className="mt-2 text-3xl font-black tracking-tighter">
        {value}
        {suffix && (
          <span className="ml-1 text-base" style={{ color: readableText(borderColor) }}>
            {suffix}
          </span>
        )}
      </div>
      <div className="mt-2 flex items-center gap-1 text-[10px] tracking-widest text-muted-foreground uppercase">
        <span className="flex" style={{ color: readableText(trendUp ? "#69fd5d" : "#ff6e84") }}>
          <Icon name={trendUp ? "trending_up" : "trending_down"} size={14} />
        </span>
        {trend}
      </div>
    </div>
  );
}
