import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { statusColor } from "../engine/status";
import { useSharedLive, valueOr } from "../store/live";
import { liveProjects, liveTasks } from "../store/queries";
import { Icon } from "./kit/Icon";
import { noResults, quickSearch, searchIndex, type SearchResults } from "./quick-search";

const closeDelayMs = 150;

export function QuickSearch() {
  const taskList = valueOr(useSharedLive(liveTasks), []);
  const projectList = valueOr(useSharedLive(liveProjects), []);
  const tasks = useMemo(() => searchIndex(taskList, (t) => t.title), [taskList]);
  const projects = useMemo(() => searchIndex(projectList, (p) => p.name), [projectList]);
  const [text, setText] = useState("");
  const [results, setResults] = useState<SearchResults>(noResults);
  const [open, setOpen] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const navigate = useNavigate();
  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const search = (value: string) => {
    setText(value);
    const found = quickSearch(value, tasks, projects);
    setResults(found);
    setOpen(found.tasks.length + found.projects.length > 0);
  };

  const go = (path: string) => {
    setOpen(false);
    setText("");
    setResults(noResults);
    navigate(path);
  };

  return (
    <div className="relative hidden sm:block">
      <Icon name="search" size={18} className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-muted-foreground" />
      <input
        ref={input}
        type="search"
        aria-label="Quick search"
        placeholder="QUERY_SYSTEM..."
        value={text}
        onChange={(e) => search(e.target.value)}
        onFocus={() => results.tasks.length + results.projects.length > 0 && setOpen(true)}
        onBlur={() => {
          clearTimeout(closeTimer.current);
          closeTimer.current = setTimeout(() => setOpen(false), closeDelayMs);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            setOpen(false);
            input.current?.blur();
          }
        }}
        className="h-9 w-64 border-0 border-b border-border bg-input pr-2 pl-8 font-headline text-xs tracking-wider uppercase placeholder:text-muted-foreground focus:border-secondary [&::-webkit-search-cancel-button]:hidden"
      />
      {open && (
        <div
          role="listbox"
          aria-label="Search results"
          className="absolute top-full left-0 z-50 mt-1 w-80 border bg-card/95 shadow-lg backdrop-blur-md"
        >
          {results.tasks.length > 0 && (
            <section>
              <h3 className="px-3 pt-2 pb-1 text-[10px] font-bold tracking-widest text-muted-foreground uppercase">Tasks</h3>
              {results.tasks.map((task) => (
                <button
                  key={task.id}
                  type="button"
                  role="option"
                  aria-selected={false}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    go(`/tasks/${task.id}`);
                  }}
                  className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent"
                >
                  <span className="size-2 shrink-0 rounded-full" style={{ background: statusColor(task.status) }} />
                  <span className="min-w-0 flex-1 truncate">{task.title}</span>
                  <span className="font-mono text-xs text-muted-foreground">#{task.id}</span>
                </button>
              ))}
            </section>
          )}
          {results.projects.length > 0 && (
            <section className="border-t">
              <h3 className="px-3 pt-2 pb-1 text-[10px] font-bold tracking-widest text-muted-foreground uppercase">Projects</h3>
              {results.projects.map((project) => (
                <button
                  key={project.id}
                  type="button"
                  role="option"
                  aria-selected={false}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    go(`/projects/${project.id}`);
                  }}
                  className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent"
                >
                  <span className="size-2 shrink-0 rounded-full" style={{ background: project.color }} />
                  <span className="min-w-0 flex-1 truncate">{project.name}</span>
                </button>
              ))}
            </section>
          )}
        </div>
      )}
    </div>
  );
}
