import { Link } from "react-router";
import { formatClock, formatStartTime, sessionDuration } from "../../time/format";
import { shownProjectColor } from "../../store/project-color";
import { formatStatusLabel, statusColor } from "../../engine/status";
import { readableText } from "../../frame/kit/readable-color";
import type { Id, Project, Session, Stored, Task } from "../../store/types";
import { intensityColors, sessionIntensity, sessionRowStatus } from "./timeline-data";

const cell = "px-3 py-2.5";

/** The latest sessions, one row each: status, task (a link to it), project, start, length and intensity. */
export function SessionTable({ sessions, tasks, projects, now }: {
  sessions: readonly Stored<Session>[];
  tasks: ReadonlyMap<Id, Stored<Task>>;
  projects: ReadonlyMap<Id, Stored<Project>>;
  now: number;
}) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full min-w-[720px] text-left text-xs">
        <thead className="text-[10px] tracking-widest text-muted-foreground uppercase">
          <tr>
            {["Status", "Task", "Project", "Start Time", "Duration", "Intensity"].map((column) => (
              <th key={column} scope="col" className={`${cell} font-bold`}>
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {sessions.map((session) => {
            const task = tasks.get(session.taskId);
            const project = task?.projectId === undefined ? undefined : projects.get(task.projectId);
            const status = sessionRowStatus(session, task);
            const intensity = sessionIntensity(sessionDuration(session, now));
            return (
              <tr key={session.id} className="border-t border-border/50 hover:bg-muted/50">
                <td className={cell}>
                  <span className="flex items-center gap-2 whitespace-nowrap">
                    <span aria-hidden className="size-2 rounded-full" style={{ background: statusColor(status), boxShadow: `0 0 6px ${statusColor(status)}` }} />
                    {formatStatusLabel(status)}
                  </span>
                </td>
                <td className={cell}>
                  <span className="font-mono text-[10px] text-muted-foreground">#{session.taskId}</span>{" "}
                  {task ? (
                    <Link to={`/tasks/${task.id}`} className="font-bold uppercase underline-offset-2 hover:underline focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none">
                      {task.title}
                    </Link>
                  ) : (
                    <span className="font-bold uppercase">Unknown</span>
                  )}
                </td>
                <td className={cell}>
                  {project ? (
                    <span className="flex items-center gap-2">
                      <span aria-hidden className="size-2" style={{ background: shownProjectColor(project.color) }} />
                      {project.name}
                    </span>
                  ) : (
                    "—"
                  )}
                </td>
                <td className={`${cell} whitespace-nowrap`}>{formatStartTime(session.start)}</td>
                <td className={`${cell} font-mono`}>{session.end === undefined ? <span style={{ color: readableText("#00fbfb") }}>LIVE</span> : formatClock(sessionDuration(session, now))}</td>
                <td className={cell}>
                  <span className="px-2 py-0.5 text-[10px] font-bold" style={{ color: readableText(intensityColors[intensity]), background: `${intensityColors[intensity]}1A` }}>
                    {intensity}
                  </span>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
