import { useId, useState, type FormEvent, type ReactNode } from "react";
import { useNavigate } from "react-router";
import type { ProjectType } from "../../store/types";
import { cn } from "../../frame/kit/cn";
import { ChoiceSelect } from "../tasks/ChoiceSelect";
import { fieldLabel, FormField } from "../tasks/FormField";
import { useOneAtATime } from "../tasks/useOneAtATime";
import { ColorPicker } from "./ColorPicker";
import { primaryText, readableText } from "../../frame/kit/readable-color";
import { createProject, defaultPresetColor, projectTypeChoices, type ProjectForm } from "./project-actions";


export function NewProjectPage() {
  const navigate = useNavigate();
  const ids = useId();
  const [form, setForm] = useState<ProjectForm>({ name: "", description: "", color: defaultPresetColor, type: "active_project" });
  const [custom, setCustom] = useState(false);
  const set = <K extends keyof ProjectForm>(key: K, value: ProjectForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const { run: save, busy } = useOneAtATime(async () => {
    if (!(await createProject(form).catch(() => false))) return false;
    navigate("/projects");
    return true;
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save();
  };

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-8 p-8">
      <header className="flex flex-col gap-2">
        <p className="text-[10px] font-bold tracking-widest uppercase" style={{ color: primaryText }}>
          Initialize Module
        </p>
        <h1 className="text-4xl font-black tracking-tight uppercase md:text-5xl">Create_Project</h1>
      </header>
      <form onSubmit={submit} className="grid grid-cols-1 gap-8 lg:grid-cols-12">
        <div className="flex flex-col gap-6 lg:col-span-7">
          <FormField id={`${ids}-name`} name="Project_Identity">
            <input
              id={`${ids}-name`}
              required
              placeholder="Enter project designation..."
              value={form.name}
              onChange={(e) => set("name", e.target.value)}
              className="w-full border-b bg-input px-3 py-3 text-2xl font-bold placeholder:text-muted-foreground focus:border-primary"
            />
          </FormField>
          <FormField id={`${ids}-description`} name="Scope_Description">
            <textarea
              id={`${ids}-description`}
              rows={3}
              placeholder="Define project parameters..."
              value={form.description}
              onChange={(e) => set("description", e.target.value)}
              className="w-full resize-y border-b bg-input px-3 py-2 text-sm placeholder:text-muted-foreground focus:border-primary"
            />
          </FormField>
          <FormField id={`${ids}-type`} name="Project_Classification">
            <ChoiceSelect
              id={`${ids}-type`}
              name="Project_Classification"
              value={form.type}
              choices={projectTypeChoices}
              onChange={(v) => set("type", v as ProjectType)}
            />
          </FormField>
          <FormField name="Neon_Accent_Signature">
            <ColorPicker
              color={form.color}
              custom={custom}
              onChange={(color, fromChooser) => {
                set("color", color);
                setCustom(fromChooser);
              }}
            />
          </FormField>
          <div className="flex gap-4">
            <button type="submit" aria-busy={busy} className="flex-1 bg-primary px-6 py-3 font-black tracking-widest text-primary-foreground uppercase hover:glow-primary">
              Deploy_Project
            </button>
            <button type="button" onClick={() => navigate(-1)} className="border px-6 py-3 font-bold tracking-widest uppercase hover:bg-accent">
              Cancel
            </button>
          </div>
        </div>
        <section aria-label="Live_Preview" className="flex flex-col gap-4 lg:col-span-5">
          <h2 className={fieldLabel}>Live_Preview</h2>
          <div className="flex flex-col gap-4 bg-card p-4">
            <PreviewEntry form={form} state="Not_Started" title="Sample Task Entry">
              <p className="text-xs break-anywhere text-muted-foreground">{form.description || "Task description will appear here with the selected accent color."}</p>
              <p className="flex items-center gap-2 text-[10px] tracking-widest text-muted-foreground uppercase">
                <span className="size-2" style={{ background: form.color }} />
                Medium Priority
              </p>
            </PreviewEntry>
            <PreviewEntry form={form} state="In_Progress" title="Another Task Entry" faded>
              <p className="text-xs text-muted-foreground">Additional tasks will inherit this accent color.</p>
            </PreviewEntry>
          </div>
        </section>
      </form>
    </div>
  );
}

/**
 * A sample task entry in the chosen colour. The faded one is drawn in muted text on a faded
 * ground rather than at low opacity, so that its words stay readable.
 */
function PreviewEntry({ form, state, title, faded, children }: { form: ProjectForm; state: string; title: string; faded?: boolean; children: ReactNode }) {
  return (
    <div className={cn("flex flex-col gap-2 border-l-4 p-4", faded ? "bg-background/40" : "bg-background")} style={{ borderLeftColor: faded ? `${form.color}66` : form.color }}>
      <div className="flex items-center justify-between gap-2 text-[10px] font-bold tracking-widest uppercase">
        <span data-slot="preview-name" className="min-w-0 truncate whitespace-pre" style={{ color: readableText(form.color) }}>
          {form.name || "Project Name"}
        </span>
        <span className="text-muted-foreground">{state}</span>
      </div>
      <p className={cn("font-bold uppercase", faded && "text-muted-foreground")}>{title}</p>
      {children}
    </div>
  );
}
