#pragma once
// The Model Context Protocol over JSON-RPC 2.0, for both revisions clients speak: 2025-11-25, which
// begins with the initialize handshake, and 2026-07-28, whose requests each carry their revision in
// `_meta`. Transports hand in one message at a time and send back the reply, if any.

#include "api.hpp"
#include "mcp/tools.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace companion::mcp {

inline constexpr const char* statelessRevision = "2026-07-28";
inline constexpr const char* handshakeRevision = "2025-11-25";
// Every revision a request may name (the HTTP header included); older handshakes get 2025-11-25.
bool isServedRevision(std::string_view revision);

// JSON-RPC and MCP error codes.
enum ErrorCode : int {
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
    resourceNotFound = -32002,
    headerMismatch = -32020,
    unsupportedRevision = -32022,
};

Json errorMessage(const Json& id, int code, const std::string& message, const Json& data = nullptr);

struct Reply {
    // Nothing for a notification or for a client's response.
    std::optional<Json> message;
    // What the changes announce to the window's event streams.
    std::vector<Event> events;
};

class Protocol {
public:
    // `queueEvents`: see Tools.
    Protocol(Store& store, bool queueEvents) : store_(store), tools_(store, queueEvents) {}

    Reply handle(const Json& message);
    // One message as text: a parse error or a batch is answered here.
    Reply handleText(std::string_view text);

private:
    Json dispatch(const std::string& method, const Json& params, bool stateless, Reply& reply);
    Json callTool(const Json& params, bool stateless, Reply& reply);

    Store& store_;
    Tools tools_;
    // The client named by initialize on this connection.
    std::string client_;
};

// A request that cannot be served: answered as a JSON-RPC error.
struct ProtocolError : std::runtime_error {
    ProtocolError(int code, const std::string& message, Json data = nullptr)
        : std::runtime_error(message), code(code), data(std::move(data)) {}
    int code;
    Json data;
};

}  // namespace companion::mcp
