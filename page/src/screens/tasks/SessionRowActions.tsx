import { useState } from "react";
import { Button } from "../../frame/kit/button";
import { Icon } from "../../frame/kit/Icon";
import type { Session, Stored } from "../../store/types";
import { deleteSessionWithUndo } from "./session-feedback";
import { SessionEditDialog } from "./SessionEditDialog";

/** A session row's "Edit session" and "Delete session"; a running session can only be edited (its start). */
export function SessionRowActions({ session }: { session: Stored<Session> }) {
  const [editing, setEditing] = useState(false);
  return (
    <div className="flex gap-1">
      <Button type="button" variant="ghost" size="icon-xs" aria-label="Edit session" onClick={() => setEditing(true)}>
        <Icon name="edit" size={16} />
      </Button>
      {session.end !== undefined && (
        <Button type="button" variant="ghost" size="icon-xs" aria-label="Delete session" onClick={() => void deleteSessionWithUndo(session)}>
          <Icon name="delete" size={16} />
        </Button>
      )}
      {editing && <SessionEditDialog session={session} onClose={() => setEditing(false)} />}
    </div>
  );
}
