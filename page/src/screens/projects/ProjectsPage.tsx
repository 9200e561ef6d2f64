import { memo, useState } from "react";
import { Link } from "react-router";
import { formatCreatedDate, formatDuration } from "../../time/format";
import { shownProjectColor } from "../../store/project-color";
import { cn } from "../../frame/kit/cn";
import { primaryText, secondaryText } from "../../frame/kit/readable-color";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../frame/kit/tabs";
import { useNearViewport } from "../../frame/useNearViewport";
import { useLive, valueOr } from "../../store/live";
import { ChoiceSelect } from "../tasks/ChoiceSelect";
import { EmptyState } from "../tasks/EmptyState";
import { blocksOf } from "../tasks/LazyCardBlock";
import { badgeCount, taskCountText } from "./project-actions";
import { liveProjectSummaries, projectSorts, shownProjects, type ProjectSort, type ProjectSummary } from "./projects-list";

const newProjectButton = "bg-primary px-4 py-2 text-xs font-black tracking-widest text-primary-foreground uppercase hover:glow-primary";

const tabs = [
  { value: "active", label: "Active Projects", type: "active_project", empty: "No active projects", tone: "secondary" },
  { value: "ideas", label: "Project Ideas", type: "project_idea", empty: "No project ideas yet", tone: "primary" },
] as const;

// The selected tab's text is its colour, made readable on the tinted ground (the palette's light primary is too pale there).
const toneStyles = {
  secondary: { trigger: "data-[state=active]:bg-secondary/10", badge: "bg-secondary/10", text: secondaryText },
  primary: { trigger: "data-[state=active]:bg-primary/10", badge: "bg-primary/10", text: primaryText },
};

export function ProjectsPage() {
  const result = useLive(() => liveProjectSummaries(), []);
  const all = valueOr(result, []);
  const [sort, setSort] = useState<ProjectSort>("created");
  const [text, setText] = useState("");
  const projects = shownProjects(all, sort, text);
  return (
    <div className="mx-auto flex w-full max-w-7xl flex-col gap-8 p-8">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-4xl font-black tracking-tighter uppercase">Projects</h1>
        <Link to="/projects/new" className={newProjectButton}>
          New Project
        </Link>
      </header>
      {all.length > 0 && (
        <div className="flex flex-wrap items-center gap-4">
          <input
            type="search"
            aria-label="Filter projects"
            placeholder="Filter projects..."
            value={text}
            onChange={(e) => setText(e.target.value)}
            className="w-64 border-b bg-input px-3 py-2 text-sm placeholder:text-muted-foreground focus:border-primary"
          />
          <span className="text-[10px] font-bold tracking-widest text-muted-foreground uppercase">Sort by</span>
          <ChoiceSelect name="Sort by" value={sort} choices={projectSorts} onChange={(v) => setSort(v as ProjectSort)} className="w-32" />
        </div>
      )}
      {result.status === "ready" && all.length === 0 ? (
        <EmptyState
          icon="grid_view"
          title="No Projects Yet"
          description="Create your first project to organize tasks"
          action={
            <Link to="/projects/new" className={newProjectButton}>
              New Project
            </Link>
          }
        />
      ) : (
        <Tabs defaultValue="active">
          <TabsList className="gap-2 rounded-none bg-transparent p-0">
            {tabs.map((tab) => (
              <TabsTrigger
                key={tab.value}
                value={tab.value}
                className={cn("data-[state=active]:text-(--tab-text)", toneStyles[tab.tone].trigger)}
                style={{ "--tab-text": toneStyles[tab.tone].text } as React.CSSProperties}
              >
                {tab.label}
                <span data-slot="count-badge" className={cn("px-1.5 py-0.5 font-mono text-foreground", toneStyles[tab.tone].badge)}>
                  {badgeCount(projects.filter((p) => p.project.type === tab.type).length)}
                </span>
              </TabsTrigger>
            ))}
          </TabsList>
          {tabs.map((tab) => (
            <TabsContent key={tab.value} value={tab.value}>
              <ProjectGrid projects={projects.filter((p) => p.project.type === tab.type)} emptyMessage={text.trim() ? "No projects match" : tab.empty} />
            </TabsContent>
          ))}
        </Tabs>
      )}
    </div>
  );
}

/** Cards a block holds, and a row's height with its gap before a block has been drawn. */
const cardsPerBlock = 24;
const estimatedRowHeight = 140;
const projectGrid = "grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3";

export function ProjectGrid({ projects, emptyMessage }: { projects: readonly ProjectSummary[]; emptyMessage: string }) {
  if (projects.length === 0) return <p className="py-16 text-center text-xs tracking-widest text-muted-foreground uppercase">{emptyMessage}</p>;
  return (
    <div className="flex flex-col gap-4">
      {blocksOf(projects, cardsPerBlock).map((block) => (
        <ProjectBlock key={block[0]!.project.id} projects={block} />
      ))}
    </div>
  );
}

/** A block of project cards drawn only while it is near the viewport; elsewhere an empty box of its last height keeps the layout. */
const ProjectBlock = memo(function ProjectBlock({ projects }: { projects: readonly ProjectSummary[] }) {
  const { box, near, height } = useNearViewport<HTMLDivElement>(Math.ceil(projects.length / 3) * estimatedRowHeight);
  return (
    <div ref={box} data-slot="card-block" className={near ? projectGrid : undefined} style={near ? undefined : { height }}>
      {near && projects.map((summary) => <ProjectCard key={summary.project.id} summary={summary} />)}
    </div>
  );
});

export function ProjectCard({ summary: { project, tasks, time } }: { summary: ProjectSummary }) {
  return (
    <Link
      to={`/projects/${project.id}`}
      data-slot="project-card"
      className="flex flex-col gap-2 border-l-4 bg-card p-6 transition-all hover:translate-x-1 hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50"
      style={{ borderLeftColor: shownProjectColor(project.color) }}
    >
      <h2 className="font-bold break-anywhere uppercase">{project.name}</h2>
      {project.description && <p className="line-clamp-2 text-sm break-anywhere text-muted-foreground">{project.description}</p>}
      <p className="flex flex-wrap gap-x-3 text-[10px] tracking-widest text-muted-foreground uppercase">
        <span>{formatCreatedDate(project.createdAt)}</span>
        <span data-slot="project-task-count">{taskCountText(tasks)}</span>
        {time > 0 && <span>{formatDuration(time)}</span>}
      </p>
    </Link>
  );
}
