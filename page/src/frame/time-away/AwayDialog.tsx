// "You were away": asked once the user is back from idle time, a sleep or a locked screen while
// timers ran. Nothing changes until one of the three answers; the question is stored, so it is
// asked again after a reload or a restart until it is answered.
import { useEffect, useState } from "react";
import { answerTimeAway, type AwayAnswer } from "../../engine/session-corrections";
import { formatAwaySpan, sessionsAway, storedAwayState } from "../../engine/time-away";
import { useLive } from "../../store/live";
import { db } from "../../store/db";
import { liveOpenSessions } from "../../store/queries";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../kit/alert-dialog";
import { toast } from "../toast";

/** The open question with the titles of the timers it concerns; nothing when there is none to ask. */
async function liveAwayQuestion() {
  const { question } = await storedAwayState();
  if (!question) return undefined;
  const running = sessionsAway(question, await liveOpenSessions());
  const tasks = await db.tasks.bulkGet([...new Set(running.map((s) => s.taskId))]);
  return { question, titles: tasks.flatMap((task) => (task ? [task.title] : [])) };
}

const answers: { answer: AwayAnswer; label: string }[] = [
  { answer: "discard", label: "Discard the time away" },
  { answer: "stop", label: "Stop the timers" },
];

export function AwayDialog() {
  const live = useLive(liveAwayQuestion, []);
  const asked = live.status === "ready" ? live.value : undefined;
  const [busy, setBusy] = useState(false);
  const nothingToAsk = asked !== undefined && asked.titles.length === 0;

  // The timers were paused meanwhile (here or by a tool): there is nothing left to decide.
  useEffect(() => {
    if (nothingToAsk) void answerTimeAway("keep").catch((error: unknown) => console.error("The time away could not be set aside", error));
  }, [nothingToAsk]);

  const answer = (choice: AwayAnswer) => {
    setBusy(true);
    answerTimeAway(choice)
      .catch((error: unknown) => toast.error(`The time away could not be changed: ${error instanceof Error ? error.message : String(error)}`))
      .finally(() => setBusy(false));
  };

  return (
    <AlertDialog open={asked !== undefined && !nothingToAsk}>
      <AlertDialogContent data-slot="away-dialog" onEscapeKeyDown={(event) => event.preventDefault()}>
        <AlertDialogHeader>
          <AlertDialogTitle>You were away</AlertDialogTitle>
          <AlertDialogDescription>{asked && formatAwaySpan(asked.question)}</AlertDialogDescription>
        </AlertDialogHeader>
        <div className="px-4 text-sm">
          <p className="text-xs text-muted-foreground">Timers that ran meanwhile:</p>
          <ul data-slot="away-timers" className="list-disc pl-5">
            {asked?.titles.map((title, i) => <li key={i}>{title}</li>)}
          </ul>
        </div>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={busy} onClick={() => answer("keep")}>Keep the time</AlertDialogCancel>
          {answers.map(({ answer: choice, label }) => (
            <AlertDialogAction key={choice} disabled={busy} onClick={() => answer(choice)}>{label}</AlertDialogAction>
          ))}
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
