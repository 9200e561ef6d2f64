import { memo, useDeferredValue, useId, useMemo, useState } from "react";
import { useGrowingCount } from "../../frame/useGrowingCount";
import { useNavigate } from "react-router";
import { useSharedLive, valueOr } from "../../store/live";
import { liveProjects } from "../../store/queries";
import { defaultTaskPriority, taskPriorities, type TaskPriority, type TaskStatus } from "../../store/types";
import { createBulkTasks, detectedText, injectLabel, parseBulkLines, previewPosition } from "./bulk";
import { chosenProject, ChoiceSelect, projectChoice, projectChoices, upperCaseChoices } from "./ChoiceSelect";
import { initialStatuses } from "./create-task";
import { useOneAtATime } from "./useOneAtATime";

const label = "text-[10px] font-bold tracking-widest text-muted-foreground uppercase";
const placeholder = ["Set up database schema", "Design landing page", "Write API endpoints", "Configure CI/CD pipeline"].join("\n");

export function BulkCreatePage() {
  const navigate = useNavigate();
  const projects = valueOr(useSharedLive(liveProjects), []);
  const [text, setText] = useState("");
  const [projectId, setProjectId] = useState<number | undefined>();
  const [status, setStatus] = useState<TaskStatus>("not_started");
  const [priority, setPriority] = useState<TaskPriority>(defaultTaskPriority);
  // The count and the preview follow a deferred copy of the text, so typing stays at one frame with
  // thousands of lines; the submit always parses the text as it is.
  const shownText = useDeferredValue(text);
  const titles = useMemo(() => parseBulkLines(shownText), [shownText]);
  const ids = useId();

  const { run: submit, busy } = useOneAtATime(async () => {
    if (!(await createBulkTasks(parseBulkLines(text), { projectId, status, priority }).catch(() => false))) return false;
    navigate("/dashboard");
    return true;
  });

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-8 p-8">
      <header className="flex flex-col gap-2">
        <span className="h-1 w-12 bg-secondary" />
        <p className="text-[10px] font-bold tracking-widest text-secondary uppercase">Batch Input</p>
        <h1 className="text-4xl font-black tracking-tight uppercase md:text-5xl">
          Bulk_Task <span className="text-secondary">Injection</span>
        </h1>
        <p className="text-[10px] tracking-widest text-muted-foreground uppercase">One task per line — all tasks share the same defaults below</p>
      </header>
      <div className="flex flex-col gap-2">
        <label htmlFor={`${ids}-titles`} className={label}>
          Task_Identifiers
        </label>
        <textarea
          id={`${ids}-titles`}
          rows={10}
          placeholder={placeholder}
          value={text}
          onChange={(e) => setText(e.target.value)}
          className="w-full resize-y border bg-input p-3 font-mono text-sm placeholder:text-muted-foreground focus:border-secondary"
        />
        <p data-slot="bulk-count" className="text-xs text-muted-foreground">
          {detectedText(titles.length)}
        </p>
      </div>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <div className="flex flex-col gap-2">
          <span className={label}>Assigned_Project</span>
          <ChoiceSelect name="Assigned_Project" value={projectChoice(projectId)} choices={projectChoices(projects, "UNASSIGNED")} onChange={(v) => setProjectId(chosenProject(v))} />
        </div>
        <div className="flex flex-col gap-2">
          <span className={label}>Default_Status</span>
          <ChoiceSelect name="Default_Status" value={status} choices={upperCaseChoices(initialStatuses)} onChange={(v) => setStatus(v as TaskStatus)} />
        </div>
        <div className="flex flex-col gap-2">
          <span className={label}>Default_Priority</span>
          <ChoiceSelect name="Default_Priority" value={priority} choices={upperCaseChoices(taskPriorities)} onChange={(v) => setPriority(v as TaskPriority)} />
        </div>
      </div>
      {titles.length > 0 && <BulkPreview titles={titles} />}
      <button
        type="button"
        // No titles exactly when the text is blank (every other line gives a title).
        disabled={text.trim() === ""}
        aria-busy={busy}
        onClick={() => void submit()}
        className="bg-secondary px-6 py-4 text-xl font-black text-secondary-foreground disabled:cursor-not-allowed disabled:opacity-50"
      >
        {injectLabel(titles.length)}
      </button>
    </div>
  );
}

/** The numbered titles, drawn a batch per frame when there are many. */
const BulkPreview = memo(function BulkPreview({ titles }: { titles: string[] }) {
  const drawn = useGrowingCount(titles.length);
  return (
    <section aria-label="Preview" className="flex flex-col gap-2 border bg-card p-4">
      <h2 className={label}>Preview — {titles.length} tasks</h2>
      <ol className="max-h-48 overflow-y-auto">
        {titles.slice(0, drawn).map((title, index) => (
          <li key={index} className="flex gap-3 py-1 text-sm">
            <span className="font-mono text-muted-foreground">{previewPosition(index)}</span>
            <span className="min-w-0 break-anywhere">{title}</span>
          </li>
        ))}
      </ol>
    </section>
  );
});
