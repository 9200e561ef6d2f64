// "EXPORT_ICS": one calendar with a VTODO per task and, when asked, a VEVENT per closed session,
// written by ical.js. The importer reads it back into the same tasks.
import ICAL from "ical.js";
import type { Id, Project, Session, Stored, Task, TaskPriority, TaskStatus } from "../store/types";
import { exactStatusProperty, projectProperty } from "./icalendar";

const statusWord: Record<TaskStatus, string> = {
  not_started: "NEEDS-ACTION",
  in_progress: "IN-PROCESS",
  paused: "IN-PROCESS",
  blocked: "NEEDS-ACTION",
  partial_done: "IN-PROCESS",
  done: "COMPLETED",
};
const priorityLevel: Record<TaskPriority, number> = { critical: 1, high: 3, medium: 5, low: 7 };

/** A task's UID: the same for the same task in every export. */
export const taskUid = (id: Id) => `task-${id}@zandrel`;
const sessionUid = (id: Id) => `session-${id}@zandrel`;

const utc = (date: Date) => ICAL.Time.fromJSDate(date, true);

export interface CalendarData {
  tasks: Stored<Task>[];
  projects: Stored<Project>[];
  sessions: Stored<Session>[];
}

export function calendarText({ tasks, projects, sessions }: CalendarData, includeSessions: boolean, now = new Date()): string {
  const calendar = new ICAL.Component(["vcalendar", [], []]);
  calendar.addPropertyWithValue("prodid", "-//Zandrel//Zandrel//EN");
  calendar.addPropertyWithValue("version", "2.0");
  const projectNames = new Map(projects.map((project) => [project.id, project.name]));
  const taskIds = new Set(tasks.map((task) => task.id));

  for (const task of tasks) {
    const todo = new ICAL.Component("vtodo");
    todo.addPropertyWithValue("uid", taskUid(task.id));
    todo.addPropertyWithValue("dtstamp", utc(now));
    todo.addPropertyWithValue("created", utc(task.createdAt));
    todo.addPropertyWithValue("last-modified", utc(task.updatedAt));
    todo.addPropertyWithValue("summary", task.title);
    if (task.description) todo.addPropertyWithValue("description", task.description);
    if (task.dueDate) todo.addPropertyWithValue("due", utc(task.dueDate));
    todo.addPropertyWithValue("status", statusWord[task.status]);
    todo.addPropertyWithValue(exactStatusProperty, task.status);
    todo.addPropertyWithValue("priority", priorityLevel[task.priority]);
    if (task.tags?.length) todo.addProperty(categories(task.tags));
    const project = task.projectId === undefined ? undefined : projectNames.get(task.projectId);
    if (project) todo.addPropertyWithValue(projectProperty, project);
    for (const on of task.dependencies) {
      if (!taskIds.has(on)) continue;
      const link = new ICAL.Property("related-to");
      link.setValue(taskUid(on));
      link.setParameter("reltype", "DEPENDS-ON");
      todo.addProperty(link);
    }
    if (task.repeat) todo.addPropertyWithValue("rrule", ICAL.Recur.fromString(task.repeat));
    calendar.addSubcomponent(todo);
  }

  if (includeSessions) {
    const titles = new Map(tasks.map((task) => [task.id, task.title]));
    for (const session of sessions) {
      const title = titles.get(session.taskId);
      if (!session.end || title === undefined) continue;
      const event = new ICAL.Component("vevent");
      event.addPropertyWithValue("uid", sessionUid(session.id));
      event.addPropertyWithValue("dtstamp", utc(now));
      event.addPropertyWithValue("dtstart", utc(session.start));
      event.addPropertyWithValue("dtend", utc(session.end));
      event.addPropertyWithValue("summary", title);
      const link = new ICAL.Property("related-to");
      link.setValue(taskUid(session.taskId));
      event.addProperty(link);
      calendar.addSubcomponent(event);
    }
  }
  return calendar.toString() + "\r\n";
}

function categories(tags: string[]): ICAL.Property {
  const property = new ICAL.Property("categories");
  property.setValues(tags);
  return property;
}
