import { useState, type ReactNode } from "react";
import type { Correction } from "../../engine/session-corrections";
import type { Span } from "../../engine/session-rules";
import { Button } from "../../frame/kit/button";
import { DialogClose } from "../../frame/kit/dialog";
import { toast } from "../../frame/toast";
import { correctionFailed } from "./session-feedback";
import type { SessionFormState } from "./useSessionForm";

interface Props {
  state: SessionFormState;
  /** The one write the form makes; refused fields come back under their fields. */
  write(span: Span): Promise<Correction<unknown>>;
  /** The toast once it is written. */
  saved: string;
  onClose(): void;
  /** The fields. */
  children: ReactNode;
}

/** A session dialog's form: "Save" is enabled while the times hold, and writes them once. */
export function SessionTimesForm({ state, write, saved, onClose, children }: Props) {
  const [saving, setSaving] = useState(false);
  const save = async () => {
    if (!state.span || saving) return;
    setSaving(true);
    try {
      const result = await write(state.span);
      if (!result.ok) return state.refusedWith(result.errors);
      toast.success(saved);
      onClose();
    } catch (error) {
      correctionFailed(error);
      onClose();
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      className="grid gap-3"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      {children}
      <div className="flex justify-end gap-2">
        <DialogClose asChild>
          <Button type="button" variant="outline">
            Cancel
          </Button>
        </DialogClose>
        <Button type="submit" disabled={!state.span || saving}>
          Save
        </Button>
      </div>
    </form>
  );
}
