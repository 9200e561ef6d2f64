#pragma once
// MCP over standard input and output: one JSON-RPC message per line each way, nothing else on the
// output. Ends when the input ends.

#include "store.hpp"

#include <iosfwd>

namespace companion::mcp {

// Changes go to `store` and leave their events there for the HTTP server to announce.
void serveLines(Store& store, std::istream& in, std::ostream& out);

}  // namespace companion::mcp
