export function StatTile({ label, value }: { label: string; value: string }) {
  return (
    <div data-slot="stat-tile" className="min-w-[120px] bg-card px-4 py-3">
      <p className="text-[10px] tracking-widest text-muted-foreground uppercase">{label}</p>
      <p className="font-mono text-2xl font-bold">{value}</p>
    </div>
  );
}
