import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { useLiveSync } from "../server-link/useLiveSync";
import { ServerSupervisor } from "../server-link/ServerSupervisor";
import { AppLayout } from "./AppLayout";
import { NotFoundPage } from "./NotFoundPage";
import { ScreenPlaceholder } from "./ScreenPlaceholder";
import { DashboardPage } from "../screens/tasks/DashboardPage";
import { NewTaskPage } from "../screens/tasks/NewTaskPage";
import { TaskDetailPage } from "../screens/tasks/TaskDetailPage";
import { BulkCreatePage } from "../screens/tasks/BulkCreatePage";

// Screens away from the start are loaded when first opened, so their code does not slow the start.
const ProjectsPage = lazy(() => import("../screens/projects/ProjectsPage").then((m) => ({ default: m.ProjectsPage })));
const NewProjectPage = lazy(() => import("../screens/projects/NewProjectPage").then((m) => ({ default: m.NewProjectPage })));
const ProjectDetailPage = lazy(() => import("../screens/projects/ProjectDetailPage").then((m) => ({ default: m.ProjectDetailPage })));
const AnalyticsPage = lazy(() => import("../screens/analytics/AnalyticsPage").then((m) => ({ default: m.AnalyticsPage })));
const TimelinePage = lazy(() => import("../screens/analytics/TimelinePage").then((m) => ({ default: m.TimelinePage })));
const ActivityLogPage = lazy(() => import("../screens/activity/ActivityLogPage").then((m) => ({ default: m.ActivityLogPage })));
const ArchivePage = lazy(() => import("../screens/archive/ArchivePage").then((m) => ({ default: m.ArchivePage })));
const SettingsPage = lazy(() => import("../screens/settings/SettingsPage").then((m) => ({ default: m.SettingsPage })));
const DependencyGraphPage = lazy(() => import("../screens/graph/DependencyGraphPage").then((m) => ({ default: m.DependencyGraphPage })));

/** The screens built so far; the others show their route's name. */
const screens: Partial<Record<string, React.ComponentType>> = {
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

/** Every path and its screen; fixed paths such as tasks/new rank before tasks/:id. */
export const screenRoutes = [
  { path: "dashboard", name: "Dashboard" },
  { path: "projects", name: "Projects" },
  { path: "projects/new", name: "New Project" },
  { path: "projects/:id", name: "Project" },
  { path: "tasks/new", name: "New Task" },
  { path: "tasks/bulk", name: "Bulk Tasks" },
  { path: "tasks/:id", name: "Task" },
  { path: "analytics", name: "Analytics" },
  { path: "analytics/timeline", name: "Timeline" },
  { path: "activity", name: "Activity" },
  { path: "dependencies", name: "Dependencies" },
  { path: "settings", name: "Settings" },
  { path: "archive", name: "Archive" },
] as const;

export function AppRoutes() {
  useLiveSync();
  return (
    <>
      <ServerSupervisor />
      <Routes>
        <Route element={<AppLayout />}>
          <Route index element={<Navigate to="/dashboard" replace />} />
          {screenRoutes.map(({ path, name }) => {
            const Screen = screens[path];
            return <Route key={path} path={path} element={
                  Screen ? (
                    <Suspense fallback={null}>
                      <Screen />
                    </Suspense>
                  ) : (
                    <ScreenPlaceholder name={name} />
                  )
                } />;
          })}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Routes>
    </>
  );
}
