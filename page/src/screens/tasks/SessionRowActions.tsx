import { Button } from "../../frame/kit/button";
import { Icon } from "../../frame/kit/Icon";
import type { Session, Stored } from "../../store/types";
import { deleteSessionWithUndo } from "./session-feedback";
import { SessionEditDialog } from "./SessionEditDialog";

/** A session row's "Edit session" and "Delete session"; a running session can only be edited (its start). */
export function SessionRowActions({ session }: { session: Stored<Session> }) {
  return (
    <div className="flex gap-1">
      <SessionEditDialog
        session={session}
        trigger={
          <Button type="button" variant="ghost" size="icon-xs" aria-label="Edit session">
            <Icon name="edit" size={16} />
          </Button>
        }
      />
      {session.end !== undefined && (
        <Button type="button" variant="ghost" size="icon-xs" aria-label="Delete session" onClick={() => void deleteSessionWithUndo(session)}>
          <Icon name="delete" size={16} />
        </Button>
      )}
    </div>
  );
}
