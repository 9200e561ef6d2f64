#include "server.hpp"

#include "guard.hpp"
#include "mcp/protocol.hpp"
#include "paced_body.hpp"

#include <algorithm>
#include <cstdio>

namespace companion {

std::string eventText(const Event& event) {
    Json data = {{"payload", event.payload}};
    return "event: " + event.name + "\ndata: " + data.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
}

namespace {

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = soup_message_headers_get_one(headers, name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

std::size_t hostsNamed(SoupMessageHeaders* headers) {
    std::size_t count = 0;
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char*, gpointer count) {
            if (g_ascii_strcasecmp(name, "Host") == 0) ++*static_cast<std::size_t*>(count);
        },
        &count);
    return count;
}

// Larger bodies are refused as soon as their headers arrive: a single-threaded server parsing and
// storing one would answer nothing else meanwhile.
constexpr goffset maxBodyBytes = 4 * 1024 * 1024;
// Connections waiting to be accepted: a burst of clients is queued, not reset.
constexpr int listenBacklog = 128;

void respond(SoupServerMessage* message, int status, const Json& body) {
    respondPaced(message, status, "application/json", body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

Server::Server(Store& store, Options options, std::string instanceId)
    : store_(store),
      api_(store),
      options_(std::move(options)),
      instanceId_(std::move(instanceId)),
      server_(soup_server_new("server-header", "zandrel-mcp", nullptr)),
      connections_(server_) {
    soup_server_add_early_handler(server_, nullptr, onHeaders, this, nullptr);
    soup_server_add_handler(server_, nullptr, onRequest, this, nullptr);
    // A comment now and then keeps idle streams open and finds the ones whose reader has gone.
    keepAlive_ = g_timeout_add_seconds(
        15,
        [](gpointer self) -> gboolean {
            auto* server = static_cast<Server*>(self);
            for (auto* stream : std::list(server->streams_)) server->write(stream, ": keep-alive\n\n");
            return G_SOURCE_CONTINUE;
        },
        this);
    // An MCP server on standard input writes the same store; what it changes is announced from here.
    store_.followQueue();
    queuePoll_ = g_timeout_add(
        100,
        [](gpointer self) -> gboolean {
            static_cast<Server*>(self)->announceQueued();
            return G_SOURCE_CONTINUE;
        },
        this);
}

Server::~Server() {
    if (queuePoll_) g_source_remove(queuePoll_);
    if (keepAlive_) g_source_remove(keepAlive_);
    listeners_.clear();
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

bool Server::listen(std::string& error) {
    // 127.0.0.1, and ::1 where the system has IPv6: "localhost" may name either.
    GError* raw = nullptr;
    bool ok = listenOn(G_SOCKET_FAMILY_IPV4, &raw);
    if (ok && !listenOn(G_SOCKET_FAMILY_IPV6, &raw)) {
        // Without IPv6 the other half is enough; a port taken there is not.
        ok = !g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE) && !g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED);
        if (ok) g_clear_error(&raw);
    }
    if (ok) return true;
    error = raw ? raw->message : "unknown error";
    g_clear_error(&raw);
    listeners_.clear();
    return false;
}

bool Server::listenOn(GSocketFamily family, GError** error) {
    GSocket* socket = g_socket_new(family, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, error);
    if (!socket) return false;
    GInetAddress* loopback = g_inet_address_new_loopback(family);
    GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(options_.port));
    g_socket_set_listen_backlog(socket, listenBacklog);
    // Accepted here rather than by libsoup, which stops accepting after running out of descriptors once.
    bool ok = g_socket_bind(socket, address, TRUE, error) && g_socket_listen(socket, error);
    if (ok) listeners_.push_back(std::make_unique<Listener>(socket, [this](GSocket* accepted) { connections_.take(accepted); }));
    g_object_unref(address);
    g_object_unref(loopback);
    g_object_unref(socket);
    return ok;
}

void Server::onHeaders(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) noexcept {
    auto& connections = static_cast<Server*>(self)->connections_;
    connections.headersArrived(message);
    auto* headers = soup_server_message_get_request_headers(message);
    auto refuse = [&](int status, const std::string& error) {
        static_cast<Server*>(self)->allowPageOrigin(message);
        // The body is still read off the connection (the reading does not hold up other requests),
        // but nothing of it is kept, parsed or stored.
        soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
        respond(message, status, {{"error", error}});
    };
    // Loopback is shared by all users of the machine: the others' programs get nothing of the data.
    if (connections.fromOtherUser(message)) return refuse(403, "only the user who runs zandrel-mcp is served");
    switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_CHUNKED:
        // Its size would be known only once it has been read.
        refuse(411, "a request body needs a Content-Length");
        break;
    case SOUP_ENCODING_CONTENT_LENGTH:
        if (soup_message_headers_get_content_length(headers) > maxBodyBytes)
            refuse(413, "a request body may have at most " + std::to_string(maxBodyBytes) + " bytes");
        break;
    default: break;
    }
}

bool Server::allowPageOrigin(SoupServerMessage* message) {
    auto origin = header(soup_server_message_get_request_headers(message), "Origin");
    if (!origin || !isAllowedOrigin(*origin, options_.allowedOrigins)) return false;
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", std::string(*origin).c_str());
    soup_message_headers_replace(headers, "Vary", "Origin");
    return true;
}

void Server::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) noexcept {
    try {
        static_cast<Server*>(self)->handle(message, path);
    } catch (const std::exception& e) {
        respond(message, 500, {{"error", e.what()}});
    }
}

void Server::handle(SoupServerMessage* message, const char* path) {
    auto* requestHeaders = soup_server_message_get_request_headers(message);
    auto* responseHeaders = soup_server_message_get_response_headers(message);
    const std::string method = soup_server_message_get_method(message);
    auto origin = header(requestHeaders, "Origin");
    // Every answer but an event stream ends its connection: the libsoup of Debian 12 keeps an idle
    // kept-alive connection open after its client has closed it, one descriptor each, for ever.
    soup_message_headers_replace(responseHeaders, "Connection", "close");

    // With Host named twice, which one counts is a guess: proxies and this server could differ.
    if (hostsNamed(requestHeaders) > 1) return respond(message, 400, {{"error", "a request may name its Host only once"}});

    const bool isMcp = std::string_view(path) == "/mcp";
    // MCP's transport takes requests from this server's own origin too (no other page can have it).
    auto judgedOrigin = isMcp && origin && isOwnOrigin(*origin, options_.port) ? std::nullopt : origin;
    switch (judge(method, header(requestHeaders, "Host"), judgedOrigin, options_.allowedOrigins)) {
    case Verdict::RefuseHost:
        return respond(message, 403, {{"error", "only requests to localhost are answered"}});
    case Verdict::RefuseOrigin:
        return respond(message, 403, {{"error", "changes from " + std::string(*origin) + " are not allowed"}});
    case Verdict::Serve:
        break;
    }
    // MCP's transport asks every request naming an Origin to be checked, reads included.
    if (isMcp && judgedOrigin && !isAllowedOrigin(*judgedOrigin, options_.allowedOrigins))
        return respond(message, 403, mcp::errorMessage(nullptr, mcp::invalidRequest, "requests from " + std::string(*origin) + " are not allowed"));
    bool pageOrigin = allowPageOrigin(message);
    if (method == "OPTIONS") {
        if (pageOrigin) {
            soup_message_headers_replace(responseHeaders, "Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
            soup_message_headers_replace(responseHeaders, "Access-Control-Allow-Headers", "Content-Type, MCP-Protocol-Version, Mcp-Method, Mcp-Name");
            soup_message_headers_replace(responseHeaders, "Access-Control-Max-Age", "600");
        }
        soup_server_message_set_status(message, 204, nullptr);
        return;
    }
    if (isMcp) return serveMcp(message, method);
    if (std::string_view(path) == "/events" && method == "GET") return openStream(message);
    if (std::string_view(path) == "/api/status" && method == "GET")
        return respond(message, 200, {{"server", "zandrel-mcp"}, {"listeners", streams_.size()}, {"instance", instanceId_}});

    auto* body = soup_server_message_get_request_body(message);
    std::string text = body && body->data ? std::string(body->data, static_cast<std::size_t>(body->length)) : "";
    std::optional<Response> extra = extraRoutes_ ? extraRoutes_({method, path, text}) : std::nullopt;
    Response response = extra ? std::move(*extra) : api_.handle({method, path, text});
    if (response.status == 503) soup_message_headers_replace(responseHeaders, "Retry-After", "1");
    respond(message, response.status, response.body);
    announceCollected();
    // The page already holds what it sent: its own changes are not announced back to it.
    if (!pageOrigin)
        for (const auto& event : response.events) announce(event);
}

void Server::serveMcp(SoupServerMessage* message, const std::string& method) {
    using namespace mcp;
    auto* headers = soup_server_message_get_request_headers(message);
    if (method != "POST") {
        // No stream is offered for the server to send on by itself, and there are no sessions to end.
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", "POST, OPTIONS");
        return respond(message, 405, errorMessage(nullptr, invalidRequest, "MCP messages are sent with POST"));
    }
    const char* type = soup_message_headers_get_content_type(headers, nullptr);
    if (!type || std::string_view(type) != "application/json")
        return respond(message, 415, errorMessage(nullptr, invalidRequest, "an MCP message is sent as application/json"));
    auto* body = soup_server_message_get_request_body(message);
    std::string text = body && body->data ? std::string(body->data, static_cast<std::size_t>(body->length)) : "";
    if (nestedDeeperThan(text, maxNesting)) return respond(message, 400, errorMessage(nullptr, invalidRequest, "the message is nested too deeply"));
    Json request = Json::parse(text, nullptr, false);
    if (request.is_discarded()) return respond(message, 400, errorMessage(nullptr, parseError, "Parse error: the body is not JSON"));
    if (!request.is_object()) return respond(message, 400, errorMessage(nullptr, invalidRequest, "Invalid Request: one JSON-RPC message per request"));
    const Json id = request.value("id", Json());

    // The headers that repeat the body must agree with it.
    auto version = header(headers, "MCP-Protocol-Version");
    if (version && !isServedRevision(*version))
        return respond(message, 400, errorMessage(id, invalidRequest, "Unsupported protocol version: " + std::string(*version)));
    const Json& params = request.value("params", Json());
    if (version && params.is_object() && params.contains("_meta") && params["_meta"].is_object()) {
        const Json& stated = params["_meta"].value("io.modelcontextprotocol/protocolVersion", Json());
        if (stated.is_string() && stated != *version)
            return respond(message, 400, errorMessage(id, headerMismatch, "MCP-Protocol-Version does not match the request's protocol version"));
    }
    auto methodHeader = header(headers, "Mcp-Method");
    if (methodHeader && request.value("method", Json()) != *methodHeader)
        return respond(message, 400, errorMessage(id, headerMismatch, "Mcp-Method does not match the request's method"));
    // Mcp-Name repeats the tool's name or the resource's address.
    auto nameHeader = header(headers, "Mcp-Name");
    if (nameHeader && params.is_object()) {
        const Json& named = params.contains("name") ? params["name"] : params.value("uri", Json());
        if (named.is_string() && named != *nameHeader)
            return respond(message, 400, errorMessage(id, headerMismatch, "Mcp-Name does not match the request's tool or resource"));
    }

    Reply reply = Protocol(store_, false).handle(request);
    if (!reply.message) {
        soup_server_message_set_status(message, 202, nullptr);
        return;
    }
    const bool unsupported = reply.message->contains("error") && (*reply.message)["error"]["code"] == unsupportedRevision;
    respond(message, unsupported ? 400 : 200, *reply.message);
    announceCollected();
    for (const auto& event : reply.events) announce(event);
}

void Server::announceQueued() {
    try {
        for (auto& queued : store_.takeQueued()) announce({std::move(queued.name), std::move(queued.payload)});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zandrel-mcp: reading the changes of another process: %s\n", e.what());
    }
}

void Server::announceCollected() {
    for (auto& queued : store_.takeCollected()) announce({std::move(queued.name), std::move(queued.payload)});
}

void Server::openStream(SoupServerMessage* message) {
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_remove(headers, "Connection");
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    // What was sent is not kept: the stream may stay open for the window's whole life.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_server_message_set_status(message, 200, nullptr);
    connections_.keepOpen(message);
    streams_.push_back(message);
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer self) {
                         static_cast<Server*>(self)->streams_.remove(finished);
                     }),
                     this);
    write(message, eventText({"connected", nullptr}));
}

void Server::write(SoupServerMessage* stream, const std::string& chunk) {
    soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_COPY, chunk.data(), chunk.size());
    soup_server_message_unpause(stream);
}

void Server::announce(const Event& event) {
    const auto text = eventText(event);
    for (auto* stream : std::list(streams_)) write(stream, text);
}

}  // namespace companion
