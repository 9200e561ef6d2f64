// The page's layers, from the top down. A module may import from its own layer and the layers
// below it, never from one above: the screens and the frame build on the engine, the engine on
// the link to the companion, and so on down to the time formats that everything shares.
const layers = [
  ["app"], // the routes and the shell that hold the screens together
  ["screens", "terminal"],
  ["frame", "hooks"],
  ["engine"],
  ["server-link"],
  ["native"], // the page's side of the host's bridge
  ["store"],
  ["time"],
];

const folder = (names) => `^page/src/(${names.join("|")})/`;

module.exports = {
  forbidden: layers.slice(0, -1).map((layer, index) => ({
    name: `${layer[0]}-imports-upward`,
    comment: "A lower layer of the page imports from a higher one.",
    severity: "error",
    from: { path: folder(layers.slice(index + 1).flat()), pathNot: "\\.test\\.tsx?$" },
    to: { path: folder(layer) },
  })),
  options: {
    tsConfig: { fileName: "page/tsconfig.json" },
    doNotFollow: { path: "node_modules" },
    exclude: { path: "node_modules|^page/src/test/" },
    tsPreCompilationDeps: true,
  },
};
