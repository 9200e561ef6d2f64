import { useMemo } from "react";
import { useSharedLive } from "../../store/live";
import { liveAllSessions, liveProjects, liveTasks } from "../../store/queries";
import type { Project, Session, Stored, Task } from "../../store/types";

export interface Records {
  tasks: readonly Stored<Task>[];
  projects: readonly Stored<Project>[];
  sessions: readonly Stored<Session>[];
}

/** All tasks, projects and sessions, live; nothing until each list has answered. */
export function useRecords(): Records | undefined {
  const tasks = useSharedLive(liveTasks);
  const sessions = useSharedLive(liveAllSessions);
  const projects = useSharedLive(liveProjects);
  return useMemo(
    () =>
      tasks.status === "ready" && sessions.status === "ready" && projects.status === "ready"
        ? { tasks: tasks.value, sessions: sessions.value, projects: projects.value }
        : undefined,
    [tasks, sessions, projects],
  );
}
