import { Navigate, Route, Routes } from "react-router";
import { useLiveSync } from "../server-link/useLiveSync";
import { ServerSupervisor } from "../server-link/ServerSupervisor";
import { AppLayout } from "./AppLayout";
import { lazyComponent } from "../frame/lazy-component";
import { NotFoundPage } from "../frame/NotFoundPage";
import { DashboardPage } from "../screens/tasks/DashboardPage";

// Every screen but the dashboard is loaded when first opened: the start needs only the frame and the dashboard.
const NewTaskPage = lazyComponent(() => import("../screens/tasks/NewTaskPage").then((m) => m.NewTaskPage));
const TaskDetailPage = lazyComponent(() => import("../screens/tasks/TaskDetailPage").then((m) => m.TaskDetailPage));
const BulkCreatePage = lazyComponent(() => import("../screens/tasks/BulkCreatePage").then((m) => m.BulkCreatePage));
const ProjectsPage = lazyComponent(() => import("../screens/projects/ProjectsPage").then((m) => m.ProjectsPage));
const NewProjectPage = lazyComponent(() => import("../screens/projects/NewProjectPage").then((m) => m.NewProjectPage));
const ProjectDetailPage = lazyComponent(() => import("../screens/projects/ProjectDetailPage").then((m) => m.ProjectDetailPage));
const AnalyticsPage = lazyComponent(() => import("../screens/analytics/AnalyticsPage").then((m) => m.AnalyticsPage));
const TimelinePage = lazyComponent(() => import("../screens/analytics/TimelinePage").then((m) => m.TimelinePage));
const ActivityLogPage = lazyComponent(() => import("../screens/activity/ActivityLogPage").then((m) => m.ActivityLogPage));
const ArchivePage = lazyComponent(() => import("../screens/archive/ArchivePage").then((m) => m.ArchivePage));
const SettingsPage = lazyComponent(() => import("../screens/settings/SettingsPage").then((m) => m.SettingsPage));
const DependencyGraphPage = lazyComponent(() => import("../screens/graph/DependencyGraphPage").then((m) => m.DependencyGraphPage));

/** Every path and its screen (the router ranks tasks/new before tasks/:id). */
const screens: Record<string, React.ComponentType> = {
  dashboard: DashboardPage,
  projects: ProjectsPage,
  "projects/new": NewProjectPage,
  "projects/:id": ProjectDetailPage,
  "tasks/new": NewTaskPage,
  "tasks/:id": TaskDetailPage,
  "tasks/bulk": BulkCreatePage,
  dependencies: DependencyGraphPage,
  analytics: AnalyticsPage,
  "analytics/timeline": TimelinePage,
  activity: ActivityLogPage,
  archive: ArchivePage,
  settings: SettingsPage,
};

export function AppRoutes() {
  useLiveSync();
  return (
    <>
      <ServerSupervisor />
      <Routes>
        <Route element={<AppLayout />}>
          <Route index element={<Navigate to="/dashboard" replace />} />
          {Object.entries(screens).map(([path, Screen]) => (
            <Route
              key={path}
              path={path}
              element={<Screen />}
            />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Routes>
    </>
  );
}
