import { shownProjectColor } from "../store/project-color";
import { useEffect, useId, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { statusColor } from "../engine/status";
import { useSharedLive, valueOr } from "../store/live";
import { liveProjects, liveTasks } from "../store/queries";
import { cn } from "./kit/cn";
import { Icon } from "./kit/Icon";
import { noResults, quickSearch, searchIndex, type SearchResults } from "./quick-search";

const closeDelayMs = 150;

interface Choice {
  key: string;
  path: string;
  label: string;
  colour: string;
  id?: number;
}

/** The results as one list in the order shown: tasks, then projects. */
function choicesOf(results: SearchResults): Choice[] {
  return [
    ...results.tasks.map((t) => ({ key: `task-${t.id}`, path: `/tasks/${t.id}`, label: t.title, colour: statusColor(t.status), id: t.id })),
    ...results.projects.map((p) => ({ key: `project-${p.id}`, path: `/projects/${p.id}`, label: p.name, colour: shownProjectColor(p.color) })),
  ];
}

/** What the box searches while nobody searches: nothing, so a change to the tasks reads none of them. */
const nothing = async (): Promise<never[]> => [];

/**
 * The top bar's search box, a combobox over a listbox of results: arrow keys and Tab move the
 * highlight, Enter follows it, Escape closes the list and leaves the box (keeping the text).
 */
export function QuickSearch() {
  const [text, setText] = useState("");
  const [focused, setFocused] = useState(false);
  // All tasks are held only while the box is in use (focused, or holding text whose results follow
  // the data): with thousands of tasks, every change to one would otherwise read them all again.
  const inUse = focused || text !== "";
  const taskList = valueOr(useSharedLive(inUse ? liveTasks : nothing), []);
  const projectList = valueOr(useSharedLive(inUse ? liveProjects : nothing), []);
  const tasks = useMemo(() => searchIndex(taskList, (t) => t.title), [taskList]);
  const projects = useMemo(() => searchIndex(projectList, (p) => p.name), [projectList]);
  const [results, setResults] = useState<SearchResults>(noResults);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const input = useRef<HTMLInputElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const navigate = useNavigate();
  const listId = useId();
  useEffect(() => () => clearTimeout(closeTimer.current), []);
  const choices = useMemo(() => choicesOf(results), [results]);
  const taskCount = results.tasks.length;

  const search = (value: string) => {
    setText(value);
    const found = quickSearch(value, tasks, projects);
    setResults(found);
    setActive(-1);
    setOpen(found.tasks.length + found.projects.length > 0);
  };

  // The results follow the data: a search typed before the tasks were read, or while a tool
  // changes them, shows what is there now.
  useEffect(() => {
    if (!text) return;
    const found = quickSearch(text, tasks, projects);
    setResults(found);
    if (document.activeElement === input.current) setOpen(found.tasks.length + found.projects.length > 0);
  }, [tasks, projects]);

  const go = (path: string) => {
    setOpen(false);
    setText("");
    setResults(noResults);
    setActive(-1);
    navigate(path);
  };

  const move = (step: number) => setActive((index) => (index + step + choices.length + (index < 0 && step < 0 ? 1 : 0)) % choices.length);

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Escape") {
      setOpen(false);
      input.current?.blur();
      return;
    }
    if (!open || choices.length === 0) return;
    const step = { ArrowDown: 1, ArrowUp: -1, Tab: e.shiftKey ? -1 : 1 }[e.key];
    if (step !== undefined) {
      e.preventDefault();
      move(step);
    } else if (e.key === "Enter" && active >= 0) {
      e.preventDefault();
      go(choices[active]!.path);
    }
  };

  const option = (choice: Choice, index: number) => (
    <div
      key={choice.key}
      id={`${listId}-${index}`}
      role="option"
      aria-selected={index === active}
      data-active={index === active || undefined}
      onMouseDown={(e) => {
        e.preventDefault();
        go(choice.path);
      }}
      onMouseMove={() => setActive(index)}
      className={cn(
        "flex w-full cursor-pointer items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent",
        index === active && "bg-accent outline-2 -outline-offset-2 outline-secondary",
      )}
    >
      <span className="size-2 shrink-0 rounded-full" style={{ background: choice.colour }} />
      <span className="min-w-0 flex-1 truncate">{choice.label}</span>
      {choice.id !== undefined && <span className="font-mono text-xs text-muted-foreground">#{choice.id}</span>}
    </div>
  );

  return (
    <div className="relative hidden sm:block">
      <Icon name="search" size={18} className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-muted-foreground" />
      <input
        ref={input}
        type="text"
        role="combobox"
        aria-label="Quick search"
        aria-autocomplete="list"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open && active >= 0 ? `${listId}-${active}` : undefined}
        autoComplete="off"
        placeholder="QUERY_SYSTEM..."
        value={text}
        onChange={(e) => search(e.target.value)}
        onFocus={() => {
          setFocused(true);
          if (results.tasks.length + results.projects.length > 0) setOpen(true);
        }}
        onBlur={() => {
          setFocused(false);
          clearTimeout(closeTimer.current);
          closeTimer.current = setTimeout(() => setOpen(false), closeDelayMs);
        }}
        onKeyDown={onKeyDown}
        className="h-9 w-64 border-0 border-b border-border bg-input pr-2 pl-8 font-headline text-xs tracking-wider uppercase placeholder:text-muted-foreground focus:border-secondary"
      />
      {open && (
        <div id={listId} role="listbox" aria-label="Search results" className="absolute top-full left-0 z-50 mt-1 w-80 border bg-card/95 shadow-lg backdrop-blur-md">
          {taskCount > 0 && (
            <div role="group" aria-label="Tasks">
              <div aria-hidden className="px-3 pt-2 pb-1 text-[10px] font-bold tracking-widest text-muted-foreground uppercase">
                Tasks
              </div>
              {choices.slice(0, taskCount).map((c, i) => option(c, i))}
            </div>
          )}
          {choices.length > taskCount && (
            <div role="group" aria-label="Projects" className="border-t">
              <div aria-hidden className="px-3 pt-2 pb-1 text-[10px] font-bold tracking-widest text-muted-foreground uppercase">
                Projects
              </div>
              {choices.slice(taskCount).map((c, i) => option(c, taskCount + i))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
