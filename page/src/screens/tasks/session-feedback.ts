// What the session timeline says after a correction, and "Undo" for a deleted session.
import { deleteSession, restoreSession, SessionGone } from "../../engine/session-corrections";
import { playDelete, playError } from "../../frame/sound/cues";
import { toast, undoToast } from "../../frame/toast";
import { TaskMoved } from "../../store/queries";
import type { Session, Stored } from "../../store/types";

/** A write that threw: the session or its task changed under the dialog, or the database failed. */
export function correctionFailed(error: unknown): void {
  playError();
  if (error instanceof SessionGone) toast.error("The session was changed elsewhere; nothing was saved");
  else if (error instanceof TaskMoved) toast.error("The task was changed elsewhere; nothing was saved");
  else toast.error("The session could not be saved");
}

const firstProblem = (errors: object) => (Object.values(errors)[0] as string | undefined) ?? "The session could not be restored";

/** Deletes at once; the toast's "Undo" puts the same record back under its id. */
export async function deleteSessionWithUndo(session: Stored<Session>): Promise<void> {
  try {
    const result = await deleteSession(session);
    if (!result.ok) return toast.error(firstProblem(result.errors));
    playDelete();
    undoToast("Session deleted", () => void undo(result.value));
  } catch (error) {
    correctionFailed(error);
  }
}

async function undo(session: Stored<Session>): Promise<void> {
  try {
    const result = await restoreSession(session);
    if (!result.ok) {
      playError();
      return toast.error(firstProblem(result.errors));
    }
  } catch {
    playError();
    toast.error("The session could not be restored");
  }
}
