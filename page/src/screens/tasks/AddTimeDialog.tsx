import { useState } from "react";
import { addSession } from "../../engine/session-corrections";
import { Button } from "../../frame/kit/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle, DialogTrigger } from "../../frame/kit/dialog";
import { Icon } from "../../frame/kit/Icon";
import type { Stored, Task } from "../../store/types";
import { SessionDateField, SessionTextField } from "./SessionFields";
import { SessionTimesForm } from "./SessionTimesForm";
import { endFieldOf, useSessionForm } from "./useSessionForm";

/** "Add time": a closed session of time already spent on the task, from a start and an end or a duration. */
export function AddTimeButton({ task }: { task: Stored<Task> }) {
  const [open, setOpen] = useState(false);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogTrigger asChild>
        <Button type="button" variant="outline" size="sm" className="self-start">
          <Icon name="more_time" size={16} />
          Add time
        </Button>
      </DialogTrigger>
      <DialogContent data-slot="session-dialog">
        <DialogTitle>Add time</DialogTitle>
        <DialogDescription className="text-xs text-muted-foreground">Times on the 24-hour clock, HH:MM; give an end or a duration.</DialogDescription>
        <AddTimeForm task={task} onClose={() => setOpen(false)} />
      </DialogContent>
    </Dialog>
  );
}

function AddTimeForm({ task, onClose }: { task: Stored<Task>; onClose(): void }) {
  const state = useSessionForm(task.id);
  const { form, set, shown } = state;
  return (
    <SessionTimesForm state={state} write={(span) => addSession(task, span, endFieldOf(form))} saved="Time added" onClose={onClose}>
      <SessionDateField value={form.date} onText={(text) => set("date", text)} error={shown.date} />
      <SessionTextField label="Start" hint="HH:MM" inputMode="numeric" value={form.start} onText={(text) => set("start", text)} error={shown.start} />
      <div className="grid grid-cols-2 gap-3">
        <SessionTextField label="End" hint="HH:MM" inputMode="numeric" value={form.end ?? ""} onText={(text) => set("end", text)} error={shown.end} />
        <SessionTextField label="Duration" hint="1h30m" value={form.duration ?? ""} onText={(text) => set("duration", text)} error={shown.duration} />
      </div>
    </SessionTimesForm>
  );
}
