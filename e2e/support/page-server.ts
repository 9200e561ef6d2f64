import { servePageBinary } from "./paths";
import { startProgram, type Started } from "./processes";

/** The built page over HTTP, resolved by the host's own resolver (deep links and reloads work). */
export async function startPageServer(): Promise<Started & { origin: string }> {
  const started = await startProgram(servePageBinary, ["0"], /serving on port (\d+)/);
  return { ...started, origin: `http://127.0.0.1:${started.match[1]}` };
}
