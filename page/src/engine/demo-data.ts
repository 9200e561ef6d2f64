// The sample data of "SEED_DATABASE": five projects, fourteen tasks in every status and priority
// with dependency chains, and sixteen sessions of which two are running. Every time is placed
// relative to the moment of seeding, so the sample always looks recent.
import { replaceAllData } from "../server-link/clearing";
import { db } from "../store/db";
import type { Id, Project, Session, Task, TaskPriority, TaskStatus } from "../store/types";

const day = 86_400_000;
const hour = 3_600_000;

const demoProjects: readonly Omit<Project, "createdAt" | "id">[] = [
  {
    name: "Zandrel",
    color: "#de8eff",
    type: "active_project",
    description: "The task execution app itself — **dogfooding** at its finest.\n\n- [ ] Core CRUD\n- [ ] Timer system\n- [x] Dependency graph\n- [ ] Analytics",
  },
  { name: "CyberCore API", color: "#00fbfb", type: "active_project", description: "High-performance REST API powering the backend infrastructure." },
  { name: "NeonVault", color: "#69fd5d", type: "active_project", description: "Encrypted local-first data vault for sensitive credentials and secrets management." },
  { name: "HoloBoard", color: "#ff00ff", type: "project_idea", description: "AR-powered kanban board that projects tasks onto physical surfaces. Still in concept phase." },
  { name: "SyncMesh", color: "#ffeb3b", type: "project_idea", description: "P2P sync protocol for local-first apps using CRDTs. Research project." },
];
const projectAges = [30, 45, 20, 10, 5];

interface DemoTask {
  title: string;
  status: TaskStatus;
  priority: TaskPriority;
  tags: string[];
  /** Hours. */
  estimate?: number;
  /** Days or, as "h", hours before now. */
  created: number;
  updated: number | `${number}h`;
  /** Positions (0-based) within the task's own group. */
  dependsOn?: number[];
  description: string;
  /** Sessions as [days ago, start hour, end hour], or ["open", hours ago]. */
  sessions?: readonly ([number, number, number] | ["open", number])[];
}

/** The tasks in their four groups: projects P1, P2, P3, and none. */
const demoTaskGroups: readonly { project?: number; tasks: readonly DemoTask[] }[] = [
  {
    project: 0,
    tasks: [
      { title: "Set up database schema", status: "done", priority: "critical", tags: ["infrastructure", "database"], created: 28, updated: 25,
        description: "Define IndexedDB tables for tasks, projects, sessions, and settings.", sessions: [[28, 9, 11.5], [27, 14, 16]] },
      { title: "Implement timer system", status: "done", priority: "high", tags: ["core", "timer"], created: 25, updated: 20,
        description: "Multiple concurrent timers with play/pause/stop.\n\n```ts\nstartTask(id); pauseTask(id); stopTask(id);\n```",
        sessions: [[24, 10, 13], [23, 9, 12], [22, 14, 17.5]] },
      { title: "Build dependency graph visualization", status: "in_progress", priority: "high", tags: ["visualization"], estimate: 8, created: 15, updated: "2h",
        description: "An interactive DAG laid out in layers with `dagre`, prerequisites on the left.", sessions: [[10, 9, 12], [5, 14, 16.5], ["open", 1]] },
      { title: "Add analytics dashboard", status: "not_started", priority: "medium", tags: ["analytics"], estimate: 6, created: 10, updated: 10, dependsOn: [1],
        description: "Donut chart for status distribution, bar charts for time allocation per project." },
      { title: "Implement notification system", status: "blocked", priority: "medium", tags: ["notifications"], created: 8, updated: 8, dependsOn: [1, 2],
        description: "Web Notifications API with configurable interval. Requires timer system to be complete." },
    ],
  },
  {
    project: 1,
    tasks: [
      { title: "Design API schema with OpenAPI spec", status: "done", priority: "critical", tags: ["api", "design"], created: 40, updated: 35,
        description: "Full OpenAPI 3.1 specification for all endpoints.", sessions: [[39, 10, 14], [38, 9, 11]] },
      { title: "Implement authentication middleware", status: "done", priority: "critical", tags: ["auth", "security"], created: 35, updated: 28,
        description: "JWT-based auth with refresh token rotation and rate limiting.", sessions: [[34, 10, 15]] },
      { title: "Build CRUD endpoints for resources", status: "in_progress", priority: "high", tags: ["api", "crud"], estimate: 12, created: 28, updated: "5h", dependsOn: [0, 1],
        description: "RESTful endpoints for all core resources.\n\n- [x] Users\n- [x] Projects\n- [ ] Tasks\n- [ ] Sessions", sessions: [[7, 9, 13], ["open", 3]] },
      { title: "Set up CI/CD pipeline", status: "paused", priority: "medium", tags: ["devops", "ci"], created: 20, updated: 12, dependsOn: [2],
        description: "CI workflow for test → build → deploy." },
    ],
  },
  {
    project: 2,
    tasks: [
      { title: "Research encryption algorithms", status: "done", priority: "critical", tags: ["research", "crypto"], created: 18, updated: 14,
        description: "Compare AES-256-GCM vs XChaCha20-Poly1305 for local storage encryption.", sessions: [[17, 10, 14]] },
      { title: "Implement vault storage engine", status: "partial_done", priority: "high", tags: ["core", "storage"], estimate: 16, created: 14, updated: 3, dependsOn: [0],
        description: "Encrypted key-value store backed by IndexedDB with streaming decryption.", sessions: [[12, 9, 13], [8, 14, 18]] },
      { title: "Build vault UI with master password", status: "not_started", priority: "medium", tags: ["ui", "security"], estimate: 10, created: 5, updated: 5, dependsOn: [1],
        description: "Unlock screen, credential list, add/edit/delete with copy-to-clipboard." },
    ],
  },
  {
    tasks: [
      { title: "Write project README files", status: "not_started", priority: "low", tags: ["docs"], created: 7, updated: 7,
        description: "Comprehensive READMEs with setup instructions, architecture diagrams, and contribution guides." },
      { title: "Set up shared lint config", status: "not_started", priority: "low", tags: ["tooling", "dx"], created: 3, updated: 3,
        description: "Unified linting rules across all projects in the monorepo." },
    ],
  },
];

/**
 * Replaces the tasks, projects and sessions with the sample, here and on the companion, in one
 * transaction: a failure at any step leaves the user's data as it was. Notifications, activity
 * entries and settings stay.
 */
export function seedDemoData(): Promise<void> {
  return replaceAllData(async () => {
    const now = Date.now();
    const daysAgo = (n: number) => new Date(now - n * day);
    const at = (days: number, hours: number) => new Date(now - days * day + hours * hour);

    const projectIds = (await db.projects.bulkAdd(
      demoProjects.map((p, i) => ({ ...p, createdAt: daysAgo(projectAges[i]!) })),
      { allKeys: true },
    )) as Id[];

    const sessions: Session[] = [];
    for (const group of demoTaskGroups) {
      const records: Task[] = group.tasks.map((t) => ({
        title: t.title,
        description: t.description,
        status: t.status,
        priority: t.priority,
        ...(group.project === undefined ? {} : { projectId: projectIds[group.project]! }),
        dependencies: [],
        tags: t.tags,
        ...(t.estimate === undefined ? {} : { estimatedTime: t.estimate * hour }),
        createdAt: daysAgo(t.created),
        updatedAt: typeof t.updated === "number" ? daysAgo(t.updated) : new Date(now - parseFloat(t.updated) * hour),
      }));
      const ids = (await db.tasks.bulkAdd(records, { allKeys: true })) as Id[];
      // Dependencies name the ids just issued; only the list changes, not `updatedAt`.
      for (const [i, t] of group.tasks.entries()) {
        if (t.dependsOn) await db.tasks.update(ids[i]!, { dependencies: t.dependsOn.map((position) => ids[position]!) });
      }
      for (const [i, t] of group.tasks.entries()) {
        for (const s of t.sessions ?? []) {
          sessions.push(s[0] === "open" ? { taskId: ids[i]!, start: new Date(now - s[1] * hour) } : { taskId: ids[i]!, start: at(s[0], s[1]), end: at(s[0], s[2]) });
        }
      }
    }
    await db.sessions.bulkAdd(sessions);
  });
}
