import { useForeignCompanionPort } from "../server-link/useForeignCompanionPort";
import { Icon } from "./kit/Icon";

/**
 * Says that live sync is off while another program holds the companion's port. The status region
 * is always there, so that a screen reader announces the notice when it appears; it blocks nothing.
 */
export function CompanionNotice() {
  const port = useForeignCompanionPort();
  return (
    <div role="status" data-slot="companion-notice">
      {port !== undefined && (
        <p className="flex items-center gap-2 border-b border-destructive/40 bg-destructive/10 px-6 py-2 text-xs text-foreground">
          <Icon name="sync_problem" size={16} className="text-destructive" />
          <span>Port {port} is used by another program: live sync is off</span>
        </p>
      )}
    </div>
  );
}
