import { Link } from "react-router";
import { formatCreatedDate } from "../../engine/format";
import { shownProjectColor } from "../../engine/project-color";
import { cn } from "../../frame/kit/cn";
import { primaryText, secondaryText } from "../../frame/kit/readable-color";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../frame/kit/tabs";
import { useSharedLive, valueOr } from "../../store/live";
import { liveProjects } from "../../store/queries";
import type { Project, Stored } from "../../store/types";
import { EmptyState } from "../tasks/EmptyState";
import { badgeCount } from "./project-actions";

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
  const result = useSharedLive(liveProjects);
  const projects = valueOr(result, []);
  return (
    <div className="mx-auto flex w-full max-w-7xl flex-col gap-8 p-8">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-4xl font-black tracking-tighter uppercase">Projects</h1>
        <Link to="/projects/new" className={newProjectButton}>
          New Project
        </Link>
      </header>
      {result.status === "ready" && projects.length === 0 ? (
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
                  {badgeCount(projects.filter((p) => p.type === tab.type).length)}
                </span>
              </TabsTrigger>
            ))}
          </TabsList>
          {tabs.map((tab) => (
            <TabsContent key={tab.value} value={tab.value}>
              <ProjectGrid projects={projects.filter((p) => p.type === tab.type)} emptyMessage={tab.empty} />
            </TabsContent>
          ))}
        </Tabs>
      )}
    </div>
  );
}

export function ProjectGrid({ projects, emptyMessage }: { projects: readonly Stored<Project>[]; emptyMessage: string }) {
  if (projects.length === 0) return <p className="py-16 text-center text-xs tracking-widest text-muted-foreground uppercase">{emptyMessage}</p>;
  return (
    <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
      {projects.map((project) => (
        <ProjectCard key={project.id} project={project} />
      ))}
    </div>
  );
}

export function ProjectCard({ project }: { project: Stored<Project> }) {
  return (
    <Link
      to={`/projects/${project.id}`}
      data-slot="project-card"
      className="flex flex-col gap-2 border-l-4 bg-card p-6 transition-all hover:translate-x-1 hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50"
      style={{ borderLeftColor: shownProjectColor(project.color) }}
    >
      <h2 className="font-bold break-anywhere uppercase">{project.name}</h2>
      {project.description && <p className="line-clamp-2 text-sm break-anywhere text-muted-foreground">{project.description}</p>}
      <p className="text-[10px] tracking-widest text-muted-foreground uppercase">{formatCreatedDate(project.createdAt)}</p>
    </Link>
  );
}
