import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createBrowserRouter, RouterProvider } from "react-router";
import { backupText } from "./store/data-file";
import { db } from "./store/db";
import { repairSessionTotals } from "./store/session-totals";
import { AppRoutes } from "./app/AppRoutes";
import { FrameBoundary } from "./frame/ErrorBoundary";
import { markFirstFrame } from "./frame/firstFrame";
import { applyPainting } from "./frame/painting";
import { startPulseClock } from "./frame/pulse-clock";
import { prepareAudio } from "./frame/sound/cues";
import "./frame/global.css";

// Open (and upgrade) the database before the first screen reads from it; a failure is loud.
db.open().catch((error: unknown) => console.error("ZandrelDB could not be opened", error));

// Once the start has settled, make sure the kept time totals account for every session; counting
// them all would slow the first screen down.
setTimeout(() => {
  repairSessionTotals(db)
    .then((rebuilt) => rebuilt && console.warn("The time totals did not match the sessions and are computed again"))
    .catch((error: unknown) => console.error("The time totals could not be checked", error));
}, 3000);

// The native host takes its automatic backups through this, when the program ends and once a day.
Object.assign(window, { __zandrelBackup: backupText });

// A data router, so that a screen with unsaved edits can hold a navigation back and ask first.
const router = createBrowserRouter([{ path: "*", element: <AppRoutes /> }]);

applyPainting();

const root = document.getElementById("root");
if (!root) throw new Error("the entry document has no #root element");

createRoot(root).render(
  <StrictMode>
    <FrameBoundary>
      <RouterProvider router={router} />
    </FrameBoundary>
  </StrictMode>,
);
markFirstFrame();
startPulseClock();
prepareAudio();
