import { Navigate, Route, Routes, useLocation } from "react-router";

/** Stands where the application frame goes; shows which screen the path names. */
function FramePlaceholder() {
  const { pathname } = useLocation();
  return (
    <main className="placeholder">
      <p className="placeholder-system">ZANDREL_OS</p>
      <h1 className="placeholder-route">{pathname}</h1>
    </main>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<Navigate to="/dashboard" replace />} />
      <Route path="*" element={<FramePlaceholder />} />
    </Routes>
  );
}
