import { Navigate, Route, Routes } from "react-router";
import { useLiveSync } from "../server-link/useLiveSync";
import { useServerSupervisor } from "../server-link/useServerSupervisor";
import { AppLayout } from "./AppLayout";
import { NotFoundPage } from "./NotFoundPage";
import { ScreenPlaceholder } from "./ScreenPlaceholder";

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
  useServerSupervisor();
  useLiveSync();
  return (
    <Routes>
      <Route element={<AppLayout />}>
        <Route index element={<Navigate to="/dashboard" replace />} />
        {screenRoutes.map(({ path, name }) => (
          <Route key={path} path={path} element={<ScreenPlaceholder name={name} />} />
        ))}
        <Route path="*" element={<NotFoundPage />} />
      </Route>
    </Routes>
  );
}
