import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { db } from "./store/db";
import { AppRoutes } from "./frame/AppRoutes";
import { FrameBoundary } from "./frame/ErrorBoundary";
import { markFirstFrame } from "./frame/firstFrame";
import "./frame/global.css";

// Open (and upgrade) the database before the first screen reads from it; a failure is loud.
db.open().catch((error: unknown) => console.error("ZandrelDB could not be opened", error));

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
