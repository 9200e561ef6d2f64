#include "mcp/protocol.hpp"

#include "mcp/resources.hpp"

#include <algorithm>
#include <array>

namespace companion::mcp {

namespace {

constexpr std::array servedHandshakes{"2025-11-25", "2025-06-18"};
constexpr const char* metaRevision = "io.modelcontextprotocol/protocolVersion";
constexpr const char* metaClient = "io.modelcontextprotocol/clientInfo";
// Lists that depend on the build alone may be kept an hour; the records may change at any moment.
constexpr long long staticTtl = 3600000;

const Json& serverInfo() {
    static const Json info = {{"name", "zandrel-mcp"}, {"title", "Zandrel"}, {"version", ZANDREL_MCP_VERSION}};
    return info;
}

const Json& capabilities() {
    static const Json value = {{"tools", {{"listChanged", false}}},
                               {"resources", {{"subscribe", false}, {"listChanged", false}}}};
    return value;
}

constexpr const char* instructions =
    "Zandrel is the user's personal task tracker. Tasks have one of six statuses (not_started, in_progress, paused, "
    "blocked, partial_done, done), a priority, an optional project, tags, a due date, an estimate and dependencies on "
    "other tasks. list_tasks with ready: true finds what can be worked on now. Timers record time: start_timer, "
    "pause_timer and stop_timer time work as it happens; log_time records time already spent. Everything you change "
    "shows at once in the user's Zandrel window and in its activity log.";

Json textContent(const std::string& text) {
    return Json::array({{{"type", "text"}, {"text", text}}});
}

const Json& paramsOf(const Json& message) {
    static const Json none = Json::object();
    return message.contains("params") ? message["params"] : none;
}

// The revision a stateless request names in `_meta`, if it names one.
std::optional<std::string> statelessRevisionOf(const Json& params) {
    if (!params.is_object() || !params.contains("_meta") || !params["_meta"].is_object()) return std::nullopt;
    const Json& meta = params["_meta"];
    if (!meta.contains(metaRevision)) return std::nullopt;
    return meta[metaRevision].is_string() ? meta[metaRevision].get<std::string>() : std::string();
}

std::string clientIn(const Json& params) {
    if (!params.is_object() || !params.contains("_meta") || !params["_meta"].is_object()) return "";
    const Json& client = params["_meta"].value(metaClient, Json());
    return client.is_object() && client.contains("name") && client["name"].is_string()
               ? client["name"].get<std::string>()
               : "";
}

void cacheable(Json& result, long long ttl, const char* scope) {
    result["ttlMs"] = ttl;
    result["cacheScope"] = scope;
}

}  // namespace

bool isServedRevision(std::string_view revision) {
    return revision == statelessRevision ||
           std::ranges::any_of(servedHandshakes, [&](const char* r) { return revision == r; });
}

Json errorMessage(const Json& id, int code, const std::string& message, const Json& data) {
    Json error = {{"code", code}, {"message", message}};
    if (!data.is_null()) error["data"] = data;
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", error}};
}

Reply Protocol::handleText(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};
    if (nestedDeeperThan(text, maxNesting))
        return {errorMessage(nullptr, invalidRequest, "the message is nested too deeply"), {}};
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) return {errorMessage(nullptr, parseError, "Parse error: the message is not JSON"), {}};
    if (message.is_array())
        return {errorMessage(nullptr, invalidRequest, "Invalid Request: batches are not supported"), {}};
    return handle(message);
}

Reply Protocol::handle(const Json& message) {
    if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0")
        return {errorMessage(message.is_object() ? message.value("id", Json()) : Json(), invalidRequest,
                             "Invalid Request: not a JSON-RPC 2.0 message"),
                {}};
    const bool hasId = message.contains("id");
    const Json id = message.value("id", Json());
    if (!message.contains("method")) return {};  // a client's response: this server sends no requests
    if (!message["method"].is_string() || (hasId && !id.is_string() && !id.is_number_integer()))
        return {errorMessage(hasId && (id.is_string() || id.is_number_integer()) ? id : Json(), invalidRequest,
                             "Invalid Request"),
                {}};
    const std::string method = message["method"];
    const Json& params = paramsOf(message);
    if (!hasId) {
        // Notifications (initialized, cancelled, …) need no answer and change nothing here.
        return {};
    }
    Reply reply;
    try {
        if (!params.is_object()) throw ProtocolError(invalidParams, "Invalid params: params must be an object");
        auto revision = statelessRevisionOf(params);
        if (revision && *revision != statelessRevision)
            throw ProtocolError(unsupportedRevision, "Unsupported protocol version: " + *revision,
                                {{"supported", {statelessRevision}}, {"requested", *revision}});
        Json result = dispatch(method, params, revision.has_value(), reply);
        reply.message = Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
    } catch (const ProtocolError& e) {
        reply = {errorMessage(id, e.code, e.what(), e.data), {}};
    } catch (const std::exception& e) {
        reply = {errorMessage(id, internalError, std::string("Internal error: ") + e.what()), {}};
    }
    return reply;
}

Json Protocol::dispatch(const std::string& method, const Json& params, bool stateless, Reply& reply) {
    Json result;
    if (method == "initialize") {
        const Json& requested = params.value("protocolVersion", Json());
        std::string revision =
            requested.is_string() &&
                    std::ranges::any_of(servedHandshakes, [&](const char* r) { return requested == r; })
                ? requested.get<std::string>()
                : handshakeRevision;
        const Json& client = params.value("clientInfo", Json());
        if (client.is_object() && client.contains("name") && client["name"].is_string()) client_ = client["name"];
        return {{"protocolVersion", revision},
                {"capabilities", capabilities()},
                {"serverInfo", serverInfo()},
                {"instructions", instructions}};
    } else if (method == "ping") {
        result = Json::object();
    } else if (method == "server/discover") {
        result = {{"supportedVersions", {statelessRevision, handshakeRevision}},
                  {"capabilities", capabilities()},
                  {"serverInfo", serverInfo()},
                  {"instructions", instructions},
                  {"_meta", {{"io.modelcontextprotocol/serverInfo", serverInfo()}}}};
        cacheable(result, staticTtl, "public");
        result["resultType"] = "complete";
        return result;
    } else if (method == "tools/list") {
        result = {{"tools", Tools::descriptions()}};
        if (stateless) cacheable(result, staticTtl, "public");
    } else if (method == "tools/call") {
        result = callTool(params, stateless, reply);
    } else if (method == "resources/list") {
        auto listed = listResources(store_, params.value("cursor", Json()));
        if (!listed) throw ProtocolError(invalidParams, "Invalid params: that cursor is not one this server gave");
        result = *listed;
        if (stateless) cacheable(result, 0, "private");
    } else if (method == "resources/templates/list") {
        result = {{"resourceTemplates", resourceTemplates()}};
        if (stateless) cacheable(result, staticTtl, "public");
    } else if (method == "resources/read") {
        const Json& uri = params.value("uri", Json());
        if (!uri.is_string()) throw ProtocolError(invalidParams, "Invalid params: uri must be text");
        auto read = readResource(store_, uri);
        if (!read)
            throw ProtocolError(stateless ? invalidParams : resourceNotFound, "Resource not found", {{"uri", uri}});
        result = *read;
        if (stateless) cacheable(result, 0, "private");
    } else {
        throw ProtocolError(methodNotFound, "Method not found: " + method);
    }
    if (stateless) result["resultType"] = "complete";
    return result;
}

Json Protocol::callTool(const Json& params, bool stateless, Reply& reply) {
    const Json& name = params.value("name", Json());
    if (!name.is_string()) throw ProtocolError(invalidParams, "Invalid params: name must be the name of a tool");
    if (!Tools::exists(name)) throw ProtocolError(invalidParams, "Unknown tool: " + name.get<std::string>());
    std::string client = stateless ? clientIn(params) : client_;
    ToolAnswer answer = tools_.call(name, params.value("arguments", Json::object()), client);
    if (!answer.refusal.empty()) return {{"content", textContent(answer.refusal)}, {"isError", true}};
    reply.events = std::move(answer.events);
    return {{"content", textContent(answer.structured.dump(-1, ' ', false, Json::error_handler_t::replace))},
            {"structuredContent", answer.structured},
            {"isError", false}};
}

}  // namespace companion::mcp
