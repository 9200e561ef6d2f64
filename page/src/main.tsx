import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { db } from "./store/db";
import { repairSessionTotals } from "./store/session-totals";
import { AppRoutes } from "./frame/AppRoutes";
import { FrameBoundary } from "./frame/ErrorBoundary";
import { markFirstFrame } from "./frame/firstFrame";
import "./frame/global.css";

// Open (and upgrade) the database before the first screen reads from it; a failure is loud.
db.open().catch((error: unknown) => console.error("ZandrelDB could not be opened", error));

// Once the first screen is up, make sure the kept session totals account for every session; the
// check reads every row, so it waits rather than slow the first screen down.
setTimeout(() => {
  repairSessionTotals(db)
    .then((rebuilt) => rebuilt && console.warn("The session totals were rebuilt from the sessions"))
    .catch((error: unknown) => console.error("The session totals could not be checked", error));
}, 1000);

const root = document.getElementById("root");
if (!root) throw new Error("the entry document has no #root element");

createRoot(root).render(
  <StrictMode>
    <FrameBoundary>
      <BrowserRouter>
        <AppRoutes />
      </BrowserRouter>
    </FrameBoundary>
  </StrictMode>,
);
markFirstFrame();
