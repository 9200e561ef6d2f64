import { useState, type KeyboardEvent, type ReactNode } from "react";
import { Link, useNavigate, useParams } from "react-router";
import { formatCreatedDate } from "../../time/format";
import { shownProjectColor } from "../../store/project-color";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "../../frame/kit/alert-dialog";
import { toast } from "../../frame/toast";
import { useLive, valueOr } from "../../store/live";
import { liveProject, liveTasks } from "../../store/queries";
import type { Project, ProjectType, Stored } from "../../store/types";
import { ChoiceSelect } from "../tasks/ChoiceSelect";
import { EmptyState } from "../tasks/EmptyState";
import { blocksOf, LazyCardBlock } from "../tasks/LazyCardBlock";
import { MarkdownEditor } from "../tasks/MarkdownEditor";
import { MarkdownView } from "../tasks/MarkdownView";
import { ColorPicker } from "./ColorPicker";
import { deleteProject, projectTypeChoices, statusBreakdown, taskCountText, updateProject, type ProjectForm } from "./project-actions";
import { ProjectTaskLinker } from "./ProjectTaskLinker";
import { readableText } from "../../frame/kit/readable-color";
import { ProjectTimeInvested } from "./ProjectTimeInvested";

const heading = "text-sm font-bold tracking-widest uppercase";
const panelLabel = "text-[10px] font-bold tracking-widest text-muted-foreground uppercase";
/** The roster stands in the narrower main column: two cards a row at most. */
const rosterGrid = "grid grid-cols-1 gap-4 xl:grid-cols-2";
const createTaskLink = "bg-primary px-4 py-2 text-xs font-black tracking-widest text-primary-foreground uppercase";

function Loading() {
  return (
    <div data-slot="project-loading" className="flex pulse-soft flex-col gap-4 p-8">
      <div className="h-4 w-32 bg-muted" />
      <div className="h-10 w-2/3 bg-muted" />
      <div className="grid grid-cols-3 gap-4">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-24 bg-muted" />
        ))}
      </div>
    </div>
  );
}

function NotFound() {
  return (
    <div className="flex flex-col items-center gap-4 p-16 text-center">
      <p className="text-xs font-bold tracking-widest text-destructive uppercase">Error_404</p>
      <h1 className="text-3xl font-black uppercase">Project_Not_Found</h1>
      <p className="text-sm text-muted-foreground">The project you are looking for does not exist or has been deleted.</p>
      <Link to="/projects" className="text-secondary hover:underline">
        Return_to_Projects
      </Link>
    </div>
  );
}

export function ProjectDetailPage() {
  const id = Number(useParams().id);
  const found = useLive(() => liveProject(id), [id]);
  if (found.status === "pending") return <Loading />;
  if (!found.value) return <NotFound />;
  // Keyed by the project: another project starts with edit mode, the linker and the dialog closed.
  return <ProjectView key={found.value.id} project={found.value} />;
}

function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-4">
      <div className="flex items-center gap-4">
        <h2 className={heading}>{title}</h2>
        <hr className="flex-1" />
        {action}
      </div>
      {children}
    </section>
  );
}

function ProjectView({ project }: { project: Stored<Project> }) {
  const navigate = useNavigate();
  const tasksResult = useLive(() => liveTasks({ projectId: project.id }), [project.id]);
  const tasks = valueOr(tasksResult, []);

  const [pending, setPending] = useState<ProjectForm | undefined>(undefined);
  const [custom, setCustom] = useState(false);
  const editing = pending !== undefined;
  const set = <K extends keyof ProjectForm>(key: K, value: ProjectForm[K]) => setPending((p) => p && { ...p, [key]: value });
  const storedColor = shownProjectColor(project.color);
  const accent = shownProjectColor(pending?.color ?? project.color);
  const edit = () => {
    setPending({ name: project.name, description: project.description ?? "", color: project.color, type: project.type });
    setCustom(false);
  };
  const save = async () => {
    if (!pending) return;
    try {
      if (await updateProject(project.id, pending)) setPending(undefined);
    } catch (error) {
      // Edit mode stays, with what was typed, so the user can put it right.
      toast.error(`Project not saved: ${error instanceof Error ? error.message : String(error)}`);
    }
  };
  // In an edit, Enter in the name (Ctrl+Enter in the description) saves and Escape cancels.
  const editKeys = (event: KeyboardEvent, multiline: boolean) => {
    if (event.key === "Escape") {
      event.preventDefault();
      setPending(undefined);
    } else if (event.key === "Enter" && (!multiline || event.ctrlKey || event.metaKey) && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void save();
    }
  };
  const remove = async () => {
    await deleteProject(project);
    navigate("/projects");
  };
  const breakdown = statusBreakdown(tasks);

  return (
    <div className="mx-auto flex w-full max-w-7xl flex-col gap-8 p-8 pb-40">
      <nav aria-label="Breadcrumb" className="flex items-center gap-2 text-xs tracking-widest uppercase">
        <Link to="/projects" className="text-muted-foreground hover:text-foreground">
          Projects
        </Link>
        <span aria-hidden>›</span>
        <span className="min-w-0 truncate" style={{ color: readableText(accent) }}>
          {project.name}
        </span>
      </nav>
      <header className="flex flex-col gap-3 border-l-4 pl-6" style={{ borderLeftColor: accent }}>
        <p className="text-[10px] font-bold tracking-widest uppercase" style={{ color: readableText(accent) }}>
          Project_Module
        </p>
        {editing ? (
          <input
            aria-label="Project name"
            autoFocus
            placeholder="Project name..."
            value={pending.name}
            onChange={(e) => set("name", e.target.value)}
            onKeyDown={(e) => editKeys(e, false)}
            className="border-b bg-transparent text-4xl font-black uppercase focus:border-primary"
          />
        ) : (
          <h1 className="text-4xl font-black break-anywhere uppercase">{project.name}</h1>
        )}
        <span
          className={
            project.type === "active_project"
              ? "w-fit border-l-2 border-secondary bg-secondary/10 px-2 py-0.5 text-[10px] font-bold tracking-widest text-secondary uppercase"
              : "w-fit border-l-2 border-primary bg-primary/10 px-2 py-0.5 text-[10px] font-bold tracking-widest text-primary uppercase"
          }
        >
          {project.type === "active_project" ? "Active Project" : "Project Idea"}
        </span>
      </header>
      <div className="grid grid-cols-1 gap-8 lg:grid-cols-12">
        <div className="flex flex-col gap-8 lg:col-span-8">
          <Section
            title="Scope_Description"
            action={
              !editing && (
                <button type="button" onClick={edit} className="text-xs font-bold tracking-widest text-secondary uppercase hover:underline">
                  Edit
                </button>
              )
            }
          >
            <div className="bg-card p-4" onKeyDown={editing ? (e) => editKeys(e, true) : undefined}>
              {editing ? (
                <MarkdownEditor value={pending.description} onChange={(text) => set("description", text)} placeholder="Define project parameters..." rows={5} />
              ) : project.description ? (
                <MarkdownView text={project.description} />
              ) : (
                <p className="text-sm text-muted-foreground italic">No description provided.</p>
              )}
            </div>
          </Section>
          {editing && (
            <>
              <Section title="Project_Classification">
                <ChoiceSelect name="Project_Classification" value={pending.type} choices={projectTypeChoices} onChange={(v) => set("type", v as ProjectType)} />
              </Section>
              <Section title="Neon_Accent_Signature">
                <ColorPicker
                  color={pending.color}
                  custom={custom}
                  onChange={(color, fromChooser) => {
                    set("color", color);
                    setCustom(fromChooser);
                  }}
                />
              </Section>
              <div className="flex gap-4">
                <button type="button" onClick={() => void save()} className="bg-primary px-6 py-2 font-black tracking-widest text-primary-foreground uppercase hover:glow-primary">
                  Save_Changes
                </button>
                <button type="button" onClick={() => setPending(undefined)} className="border px-6 py-2 font-bold tracking-widest uppercase hover:bg-accent">
                  Cancel
                </button>
              </div>
            </>
          )}
          <Section
            title="Task_Roster"
            action={
              <>
                <span className="text-xs text-muted-foreground">{taskCountText(tasks.length)}</span>
                <Link to={`/tasks/new?project=${project.id}`} className="text-xs font-bold tracking-widest text-secondary uppercase hover:underline">
                  + New_Task
                </Link>
              </>
            }
          >
            <ProjectTaskLinker projectId={project.id} projectTasks={tasks} />
            {tasksResult.status === "pending" ? (
              <div className="flex pulse-soft flex-col gap-4">
                {[0, 1, 2].map((i) => (
                  <div key={i} data-slot="roster-loading" className="h-32 bg-muted" />
                ))}
              </div>
            ) : tasks.length === 0 ? (
              <EmptyState
                icon="task_alt"
                title="No Tasks in This Project"
                description="Create your first task to start tracking work in this project"
                action={
                  <Link to={`/tasks/new?project=${project.id}`} className={createTaskLink}>
                    Create Task
                  </Link>
                }
              />
            ) : (
              <div className="flex flex-col gap-4">
                {blocksOf(tasks).map((block) => (
                  <LazyCardBlock key={block[0]!.id} tasks={block} grid={rosterGrid} />
                ))}
              </div>
            )}
          </Section>
        </div>
        <aside className="flex flex-col gap-6 lg:col-span-4">
          {!editing && (
            <section aria-label="Accent_Signature" className="flex flex-col gap-3 border-t-2 bg-card p-4" style={{ borderTopColor: storedColor }}>
              <h2 className={panelLabel}>Accent_Signature</h2>
              <div className="flex items-center gap-3">
                <span className="size-8" style={{ background: storedColor }} />
                <span className="font-mono text-sm uppercase">{project.color}</span>
              </div>
            </section>
          )}
          {tasks.length > 0 && (
            <section aria-label="Status_Breakdown" className="flex flex-col gap-3 bg-card p-4">
              <h2 className={panelLabel}>Status_Breakdown</h2>
              {breakdown.map((row) => (
                <div key={row.status} data-status={row.status} className="flex flex-col gap-1">
                  <div className="flex justify-between text-xs">
                    <span>{row.label}</span>
                    <span className="font-mono">{row.count}</span>
                  </div>
                  <div className="h-1 bg-muted">
                    <div data-slot="breakdown-bar" className="h-full bg-primary/60" style={{ width: `${row.percent}%` }} />
                  </div>
                </div>
              ))}
            </section>
          )}
          <ProjectTimeInvested projectId={project.id} />
          <section aria-label="Module_Meta" className="flex flex-col gap-3 bg-card p-4">
            <h2 className={panelLabel}>Module_Meta</h2>
            <div>
              <p className={panelLabel}>Created</p>
              <p className="text-sm uppercase">{formatCreatedDate(project.createdAt)}</p>
            </div>
            <div>
              <p className={panelLabel}>Project ID</p>
              <p className="font-mono text-sm">#{project.id}</p>
            </div>
          </section>
          <section aria-label="Danger_Zone" className="flex flex-col gap-3 bg-card p-4">
            <h2 className="text-[10px] font-bold tracking-widest text-destructive uppercase">Danger_Zone</h2>
            <AlertDialog>
              <AlertDialogTrigger asChild>
                <button type="button" className="border border-destructive px-4 py-2 text-xs font-bold tracking-widest text-destructive uppercase hover:bg-destructive/10">
                  Delete_Project
                </button>
              </AlertDialogTrigger>
              <AlertDialogContent>
                <AlertDialogHeader>
                  <AlertDialogTitle>Delete Project?</AlertDialogTitle>
                  <AlertDialogDescription>
                    This will permanently delete "{project.name}". Tasks will remain but lose their project association.
                  </AlertDialogDescription>
                </AlertDialogHeader>
                <AlertDialogFooter>
                  <AlertDialogCancel>Cancel</AlertDialogCancel>
                  <AlertDialogAction className="bg-destructive text-white hover:bg-destructive/90" onClick={() => void remove().catch(() => undefined)}>
                    Confirm Delete
                  </AlertDialogAction>
                </AlertDialogFooter>
              </AlertDialogContent>
            </AlertDialog>
          </section>
        </aside>
      </div>
    </div>
  );
}
