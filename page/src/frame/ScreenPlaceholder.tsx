/** Stands for a screen that is not built yet: shows the name of its route. */
export function ScreenPlaceholder({ name }: { name: string }) {
  return (
    <section className="flex min-h-[50vh] flex-col items-center justify-center gap-2 text-center">
      <p className="text-[10px] tracking-widest text-muted-foreground uppercase">Screen</p>
      <h1 className="font-headline text-3xl font-bold tracking-tight text-primary uppercase">{name}</h1>
    </section>
  );
}
