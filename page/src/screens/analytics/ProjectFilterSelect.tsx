import { shownProjectColor } from "../../store/project-color";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../frame/kit/select";
import type { Project, Stored } from "../../store/types";

/** "All Projects" or one project (its id as text), each project beside a square of its colour. */
export function ProjectFilterSelect({ value, onChange, projects }: { value: string; onChange: (value: string) => void; projects: readonly Stored<Project>[] }) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger size="sm" aria-label="Project filter" className="w-48 text-xs">
        <SelectValue placeholder="ALL PROJECTS" />
      </SelectTrigger>
      <SelectContent>
        <SelectItem value="all">All Projects</SelectItem>
        {projects.map((project) => (
          <SelectItem key={project.id} value={String(project.id)}>
            <span aria-hidden className="size-2.5 shrink-0" style={{ background: shownProjectColor(project.color) }} />
            {project.name}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
