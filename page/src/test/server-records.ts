// Records as the companion server sends them (snake case).

/** A full server task; `fields` replace or remove (undefined) single fields. */
export const serverTask = (fields: Record<string, unknown> = {}) => ({
  id: 7,
  title: "Write the report",
  description: null,
  status: "in_progress",
  priority: "high",
  project_id: 2,
  dependencies: [3, 4],
  links: [{ label: "Design notes", url: "https://notes.test" }],
  tags: ["work"],
  due_date: "2026-12-24T17:30:00.000Z",
  estimated_time: 5_400_000,
  created_at: "2026-12-01T08:00:00.000Z",
  updated_at: "2026-12-02T09:00:00.500Z",
  ...fields,
});

export const serverSession = (fields: Record<string, unknown> = {}) => ({
  id: 30,
  task_id: 7,
  start: "2026-12-02T09:00:00.000Z",
  end: null,
  ...fields,
});

export const serverProject = (fields: Record<string, unknown> = {}) => ({
  id: 2,
  name: "Atlas",
  color: "#00fbfb",
  type: "active_project",
  description: "Launch plan",
  created_at: "2026-11-01T00:00:00.000Z",
  ...fields,
});
