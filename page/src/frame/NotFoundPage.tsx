import { Link, useNavigate } from "react-router";
import { buttonVariants } from "./kit/button";
import { cn } from "./kit/cn";
import { Icon } from "./kit/Icon";

export function NotFoundPage() {
  const navigate = useNavigate();
  return (
    <div className="mx-auto flex min-h-[60vh] max-w-md flex-col items-center justify-center gap-6 text-center">
      <div className="flex flex-col items-center gap-2">
        <h1 className="font-headline text-7xl font-bold text-primary">404</h1>
        <div className="h-1 w-16 bg-secondary" />
      </div>
      <div className="flex flex-col gap-2">
        <p className="font-headline text-sm tracking-widest text-muted-foreground uppercase">Route not found</p>
        <p className="text-xs text-muted-foreground">The page you're looking for doesn't exist or has been moved.</p>
      </div>
      <div className="flex gap-3">
        <Link to="/dashboard" className={cn(buttonVariants())}>
          <Icon name="home" size={18} />
          Dashboard
        </Link>
        <button type="button" onClick={() => navigate(-1)} className={cn(buttonVariants({ variant: "outline" }), "text-muted-foreground")}>
          <Icon name="arrow_back" size={18} />
          Go back
        </button>
      </div>
      <p className="font-mono text-[9px] tracking-widest text-muted-foreground/50 uppercase">ERR::ROUTE_NOT_FOUND</p>
    </div>
  );
}
