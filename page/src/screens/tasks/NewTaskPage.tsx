import { useCallback, useEffect, useId, useState, type FormEvent } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { primaryText } from "../../frame/kit/readable-color";
import { useSharedLive, valueOr } from "../../store/live";
import { liveProjects } from "../../store/queries";
import { defaultTaskPriority, taskPriorities, type Id, type TaskStatus } from "../../store/types";
import { chosenProject, ChoiceSelect, projectChoice, projectChoices, upperCaseChoices } from "./ChoiceSelect";
import { createTask, initialStatuses, type TaskDraft } from "./create-task";
import { DependencyPicker } from "./DependencyPicker";
import { FormField } from "./FormField";
import { MarkdownEditor } from "./MarkdownEditor";
import { RepeatField } from "./RepeatField";
import { useOneAtATime } from "./useOneAtATime";

const field = "w-full border-b bg-input px-3 py-2 text-sm placeholder:text-muted-foreground focus:border-primary";

export function NewTaskPage() {
  const navigate = useNavigate();
  const projectsResult = useSharedLive(liveProjects);
  const projects = valueOr(projectsResult, []);
  // Opened from a project ("+ New_Task", "Create Task"): that project is chosen, once it is known to exist.
  const fromProject = Number(useSearchParams()[0].get("project"));
  const [draft, setDraft] = useState<TaskDraft>({
    title: "",
    description: "",
    status: "not_started",
    dependencies: [],
    priority: defaultTaskPriority,
    estimate: "",
  });
  const [error, setError] = useState("");
  const presetFound = projectsResult.status === "ready" && projects.some((p) => p.id === fromProject);
  useEffect(() => {
    if (presetFound) setDraft((d) => (d.projectId === undefined ? { ...d, projectId: fromProject } : d));
  }, [presetFound, fromProject]);
  const ids = useId();
  // The form has no due date: presets anchor on the day it was opened.
  const [today] = useState(() => new Date());
  const set = <K extends keyof TaskDraft>(key: K, value: TaskDraft[K]) => setDraft((d) => ({ ...d, [key]: value }));
  // Stable, so the memoised picker is not drawn again for every keystroke in the other fields.
  const setDependencies = useCallback((list: Id[]) => setDraft((d) => ({ ...d, dependencies: list })), []);

  const { run: save, busy } = useOneAtATime(async () => {
    setError("");
    const problem = await createTask(draft).catch(() => "");
    if (problem) setError(problem);
    if (problem !== undefined) return false;
    navigate("/dashboard");
    return true;
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save();
  };

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-8 p-8">
      <header className="flex items-end justify-between">
        <div className="flex flex-col gap-2">
          <span className="h-1 w-12 bg-primary" />
          <p className="text-[10px] font-bold tracking-widest uppercase" style={{ color: primaryText }}>
            System Input
          </p>
          <h1 className="text-4xl font-black tracking-tight uppercase md:text-5xl">
            New_Task <span className="text-primary">Initialization</span>
          </h1>
        </div>
        <span className="pulse-active size-3 bg-tertiary" />
      </header>
      <form onSubmit={submit} className="grid grid-cols-1 gap-8 lg:grid-cols-12" noValidate>
        <div className="flex flex-col gap-6 lg:col-span-7">
          <FormField id={`${ids}-title`} name="Task_Identifier">
            <input id={`${ids}-title`} className={field} placeholder="ENTER_TASK_NAME..." value={draft.title} onChange={(e) => set("title", e.target.value)} />
          </FormField>
          <FormField id={`${ids}-description`} name="Operational_Specs">
            <MarkdownEditor id={`${ids}-description`} value={draft.description} onChange={(text) => set("description", text)} placeholder="DEFINE_OBJECTIVES..." rows={5} />
          </FormField>
          <div className="grid grid-cols-2 gap-4">
            <FormField id={`${ids}-project`} name="Assigned_Project">
              <ChoiceSelect
                id={`${ids}-project`}
                name="Assigned_Project"
                value={projectChoice(draft.projectId)}
                choices={projectChoices(projects, "UNASSIGNED")}
                onChange={(v) => set("projectId", chosenProject(v))}
              />
            </FormField>
            <FormField id={`${ids}-status`} name="Current_State">
              <ChoiceSelect
                id={`${ids}-status`}
                name="Current_State"
                value={draft.status}
                choices={upperCaseChoices(initialStatuses)}
                onChange={(v) => set("status", v as TaskStatus)}
              />
            </FormField>
          </div>
        </div>
        <div className="flex flex-col gap-6 lg:col-span-5">
          <DependencyPicker selected={draft.dependencies} onChange={setDependencies} />
          <div className="bg-card p-4">
            <FormField id={`${ids}-repeat`} name="Repeat">
              <RepeatField id={`${ids}-repeat`} rule={draft.repeat} anchor={today} onChange={(rule) => set("repeat", rule)} />
            </FormField>
          </div>
          <div className="grid grid-cols-2 gap-4">
            <div className="bg-card p-4">
              <FormField id={`${ids}-priority`} name="Priority">
                <ChoiceSelect
                  id={`${ids}-priority`}
                  name="Priority"
                  value={draft.priority}
                  choices={upperCaseChoices(taskPriorities)}
                  onChange={(v) => set("priority", v as TaskDraft["priority"])}
                />
              </FormField>
            </div>
            <div className="bg-card p-4">
              <FormField id={`${ids}-estimate`} name="Time_Weight">
                <div className="flex items-center gap-2">
                  <input
                    id={`${ids}-estimate`}
                    type="number"
                    min={0}
                    placeholder="0"
                    value={draft.estimate}
                    onChange={(e) => set("estimate", e.target.value)}
                    className={field}
                  />
                  <span className="text-xs text-muted-foreground">minutes</span>
                </div>
              </FormField>
            </div>
          </div>
          {error && (
            <p role="alert" className="border-l-2 border-destructive bg-destructive/10 px-3 py-2 text-[10px] tracking-widest text-destructive uppercase">
              {error}
            </p>
          )}
          <button type="submit" aria-busy={busy} className="bg-primary px-6 py-4 text-xl font-black text-primary-foreground glow-primary">
            INITIALIZE_TASK_SEQUENCE
          </button>
        </div>
      </form>
    </div>
  );
}
