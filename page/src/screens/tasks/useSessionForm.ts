import { useState } from "react";
import { formatHourMinute } from "../../time/format";
import { checkSpan, dayText, hasErrors, readSessionForm, type FieldErrors, type SessionForm, type Span } from "../../engine/session-rules";
import { useLive, valueOr } from "../../store/live";
import { liveSessions } from "../../store/queries";
import type { Id, Session, Stored } from "../../store/types";

type FormField = keyof SessionForm;

export interface SessionFormState {
  form: SessionForm;
  set(field: FormField, text: string): void;
  /** The problems to show: those of fields the user has changed (all of them for an edit). */
  shown: FieldErrors;
  /** The times to save, when nothing is wrong. */
  span?: Span;
  /** Problems that came back from the write itself (the data changed meanwhile). */
  refusedWith(errors: FieldErrors): void;
}

function initialForm(original?: Stored<Session>): SessionForm {
  if (!original) return { date: dayText(new Date()), start: "", end: "", duration: "" };
  return { date: dayText(original.start), start: formatHourMinute(original.start), end: original.end ? formatHourMinute(original.end) : "" };
}

/**
 * The text of a session dialog, read and checked against the rules at every keystroke: the task's
 * other sessions come from a live query, so a change made elsewhere meanwhile is seen. Until they
 * have been read the times are checked on their own: the write checks them against the stored
 * sessions in any case, so "Save" (and Enter) never waits for the read.
 */
export function useSessionForm(taskId: Id, original?: Stored<Session>): SessionFormState {
  const [form, setForm] = useState(() => initialForm(original));
  const [touched, setTouched] = useState<ReadonlySet<string>>(() => new Set(original ? ["date", "start", "end"] : []));
  const [refused, setRefused] = useState<FieldErrors>({});
  const sessions = useLive(() => liveSessions(taskId), [taskId]);
  const read = readSessionForm(form, original);
  let errors = read.errors;
  if (read.span) errors = checkSpan(read.span, { taskId, sessions: valueOr(sessions, []), now: new Date(), selfId: original?.id, endField: endFieldOf(form) });
  if (!hasErrors(errors)) errors = refused;
  const shown = Object.fromEntries(Object.entries(errors).filter(([field]) => touched.has(field))) as FieldErrors;
  return {
    form,
    set(field, text) {
      setForm((before) => ({ ...before, [field]: text }));
      setTouched((before) => new Set(before).add(field));
      setRefused({});
    },
    shown,
    span: hasErrors(errors) ? undefined : read.span,
    refusedWith(errors) {
      setRefused(errors);
      setTouched((before) => new Set([...before, ...Object.keys(errors)]));
    },
  };
}

/** The field that gives the end: End when typed, else Duration. */
export const endFieldOf = (form: SessionForm): "end" | "duration" => (form.end?.trim() || form.duration === undefined ? "end" : "duration");
