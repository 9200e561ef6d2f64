#pragma once
// Who may talk to the server: a loopback Host always; a browser page only from an allowed origin.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

// "localhost", "127.0.0.1" or "[::1]", with or without a port, in any case.
bool isLoopbackHost(std::string_view host);

// GET, HEAD and OPTIONS change nothing.
bool changesData(std::string_view method);

bool isAllowedOrigin(std::string_view origin, const std::vector<std::string>& allowed);

// http://localhost:PORT (or 127.0.0.1, [::1]) for this server's own port: no page can have that
// origin but one this server serves.
bool isOwnOrigin(std::string_view origin, int port);

enum class Verdict { Serve, RefuseHost, RefuseOrigin };

// The decision for one request; `origin` is absent when the request names none.
Verdict judge(std::string_view method, std::optional<std::string_view> host, std::optional<std::string_view> origin,
              const std::vector<std::string>& allowed);

}  // namespace companion
