import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { useLiveSync } from "../server-link/useLiveSync";
import { ServerSupervisor } from "../server-link/ServerSupervisor";
import { AppLayout } from "./AppLayout";
import { NotFoundPage } from "../frame/NotFoundPage";
import { DashboardPage } from "../screens/tasks/DashboardPage";

// Every screen but the dashboard is loaded when first opened: the start needs only the frame and the dashboard.
const NewTaskPage = lazy(() => import("../screens/tasks/NewTaskPage").then((m) => ({ default: m.NewTaskPage })));
const TaskDetailPage = lazy(() => import("../screens/tasks/TaskDetailPage").then((m) => ({ default: m.TaskDetailPage })));
const BulkCreatePage = lazy(() => import("../screens/tasks/BulkCreatePage").then((m) => ({ default: m.BulkCreatePage })));
const ProjectsPage = lazy(() => import("../screens/projects/ProjectsPage").then((m) => ({ default: m.ProjectsPage })));
const NewProjectPage = lazy(() => import("../screens/projects/NewProjectPage").then((m) => ({ default: m.NewProjectPage })));
const ProjectDetailPage = lazy(() => import("../screens/projects/ProjectDetailPage").then((m) => ({ default: m.ProjectDetailPage })));
const AnalyticsPage = lazy(() => import("../screens/analytics/AnalyticsPage").then((m) => ({ default: m.AnalyticsPage })));
const TimelinePage = lazy(() => import("../screens/analytics/TimelinePage").then((m) => ({ default: m.TimelinePage })));
const ActivityLogPage = lazy(() => import("../screens/activity/ActivityLogPage").then((m) => ({ default: m.ActivityLogPage })));
const ArchivePage = lazy(() => import("../screens/archive/ArchivePage").then((m) => ({ default: m.ArchivePage })));
const SettingsPage = lazy(() => import("../screens/settings/SettingsPage").then((m) => ({ default: m.SettingsPage })));
const DependencyGraphPage = lazy(() => import("../screens/graph/DependencyGraphPage").then((m) => ({ default: m.DependencyGraphPage })));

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
              element={
                <Suspense fallback={null}>
                  <Screen />
                </Suspense>
              }
            />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Routes>
    </>
  );
}
