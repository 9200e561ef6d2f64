#pragma once
// The HTTP side: listens on 127.0.0.1, checks Host and Origin, answers CORS, runs the routes and MCP
// at /mcp, and announces their events, and those another process left in the store, to every open
// /events stream.

#include "api.hpp"
#include "connections.hpp"
#include "listener.hpp"
#include "options.hpp"

#include <libsoup/soup.h>

#include <functional>
#include <list>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace companion {

class Server {
public:
    // `instanceId`, answered in /api/status, tells the window that this is its data folder's server.
    Server(Store& store, Options options, std::string instanceId = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts listening; false with `error` set when the port cannot be had.
    bool listen(std::string& error);
    // Sends one event to every open stream.
    void announce(const Event& event);
    // Routes served before the REST API's; nothing from `routes` passes the request on.
    using Routes = std::function<std::optional<Response>(const Request&)>;
    void addRoutes(Routes routes) { extraRoutes_ = std::move(routes); }

private:
    bool listenOn(GSocketFamily family, GError** error);
    static void onHeaders(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) noexcept;
    static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) noexcept;
    void handle(SoupServerMessage* message, const char* path);
    // Answers CORS for the window's origin; whether the request came from it.
    bool allowPageOrigin(SoupServerMessage* message);
    void openStream(SoupServerMessage* message);
    // MCP's Streamable HTTP transport: one JSON-RPC message per POST, answered with JSON.
    void serveMcp(SoupServerMessage* message, const std::string& method);
    // Announces the events another process left in the store that are not announced yet.
    void announceQueued();
    // Announces those committed before this server's last change: called before it announces its
    // own, so that all go out in the order they were committed.
    void announceCollected();
    void write(SoupServerMessage* stream, const std::string& chunk);

    Store& store_;
    Api api_;
    Options options_;
    std::string instanceId_;
    SoupServer* server_;
    Connections connections_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::list<SoupServerMessage*> streams_;
    guint keepAlive_ = 0;
    guint queuePoll_ = 0;
    Routes extraRoutes_;
};

// One event in the text form of Server-Sent Events.
std::string eventText(const Event& event);

}  // namespace companion
