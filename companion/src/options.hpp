#pragma once
// The command line of zandrel-mcp.

#include <optional>
#include <string>
#include <vector>

namespace companion {

inline constexpr int defaultPort = 3456;
inline constexpr const char* pageOrigin = "zandrel://localhost";

struct Options {
    int port = defaultPort;
    bool httpOnly = false;
    bool help = false;
    // Web origins whose pages may call the server from a browser; the desktop page's own always.
    std::vector<std::string> allowedOrigins{pageOrigin};
    // The SQLite file; empty for the default under the user's data home.
    std::string databasePath;
    // A folder to sync with; implies serving HTTP, so that it runs without a window.
    std::string syncFolder;
};

struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

extern const char* const helpText;

}  // namespace companion
