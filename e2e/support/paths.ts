import { fileURLToPath } from "node:url";

export const repositoryRoot = fileURLToPath(new URL("../..", import.meta.url));
export const hostBuildDir = process.env.ZANDREL_HOST_BUILD ?? `${repositoryRoot}build/host`;
export const servePageBinary = `${hostBuildDir}/serve_page`;
export const webdriverProgram = `${hostBuildDir}/zandrel-webdriver`;
export const companionBuildDir = process.env.ZANDREL_COMPANION_BUILD ?? `${repositoryRoot}build/companion`;
export const companionProgram = `${companionBuildDir}/zandrel-mcp`;
