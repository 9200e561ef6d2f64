import { useState, type ReactNode } from "react";
import { editSession, splitSession } from "../../engine/session-corrections";
import { hasErrors, readSplit } from "../../engine/session-rules";
import { Button } from "../../frame/kit/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle, DialogTrigger } from "../../frame/kit/dialog";
import { toast } from "../../frame/toast";
import type { Session, Stored } from "../../store/types";
import { SessionDateField, SessionTextField } from "./SessionFields";
import { correctionFailed } from "./session-feedback";
import { SessionTimesForm } from "./SessionTimesForm";
import { useSessionForm } from "./useSessionForm";

interface Props {
  session: Stored<Session>;
  onClose(): void;
}

/**
 * New times for one session, or a split of it in two; a running session takes a new start only.
 * `trigger` opens it, and has the focus back when it closes.
 */
export function SessionEditDialog({ session, trigger }: { session: Stored<Session>; trigger: ReactNode }) {
  const [open, setOpen] = useState(false);
  const running = session.end === undefined;
  const onClose = () => setOpen(false);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogTrigger asChild>{trigger}</DialogTrigger>
      <DialogContent data-slot="session-dialog">
        <DialogTitle>Edit session</DialogTitle>
        <DialogDescription className="text-xs text-muted-foreground">
          {running ? "A running session: only its start can change." : "Times on the 24-hour clock, HH:MM."}
        </DialogDescription>
        <TimesForm session={session} onClose={onClose} />
        {!running && <SplitForm session={session} onClose={onClose} />}
      </DialogContent>
    </Dialog>
  );
}

function TimesForm({ session, onClose }: Props) {
  const state = useSessionForm(session.taskId, session);
  const { form, set, shown } = state;
  return (
    <SessionTimesForm state={state} write={(span) => editSession(session, span)} saved="Session saved" onClose={onClose}>
      <SessionDateField value={form.date} onText={(text) => set("date", text)} error={shown.date} />
      <div className="grid grid-cols-2 gap-3">
        <SessionTextField label="Start" hint="HH:MM" inputMode="numeric" value={form.start} onText={(text) => set("start", text)} error={shown.start} />
        {session.end !== undefined && (
          <SessionTextField label="End" hint="HH:MM" inputMode="numeric" value={form.end ?? ""} onText={(text) => set("end", text)} error={shown.end} />
        )}
      </div>
    </SessionTimesForm>
  );
}

/** Two sessions from one, at a minute typed as HH:MM strictly inside it. */
function SplitForm({ session, onClose }: Props) {
  const [at, setAt] = useState("");
  const read = at.trim() ? readSplit(session, at) : { errors: {} };
  const split = async () => {
    if (!read.at) return;
    try {
      const result = await splitSession(session, read.at);
      if (!result.ok) return toast.error(Object.values(result.errors)[0] ?? "The session could not be split");
      toast.success("Session split");
      onClose();
    } catch (error) {
      correctionFailed(error);
      onClose();
    }
  };
  return (
    <form
      className="grid gap-3 border-t pt-3"
      onSubmit={(e) => {
        e.preventDefault();
        void split();
      }}
    >
      <SessionTextField
        label="Split at"
        hint="HH:MM"
        inputMode="numeric"
        value={at}
        onText={setAt}
        error={read.errors.splitAt}
        after={
          <Button type="submit" variant="secondary" disabled={!read.at || hasErrors(read.errors)}>
            Split
          </Button>
        }
      />
    </form>
  );
}
