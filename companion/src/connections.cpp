#include "connections.hpp"

#include "peer_user.hpp"

#include <unistd.h>

#include <cstdio>

namespace companion {

namespace {

std::string keyOf(GSocketAddress* address) {
    if (!G_IS_INET_SOCKET_ADDRESS(address)) return {};
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    char* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
    std::string key = std::string(host) + " " + std::to_string(g_inet_socket_address_get_port(inet));
    g_free(host);
    return key;
}

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using Address = std::unique_ptr<GSocketAddress, ObjectUnref>;

}  // namespace

struct Connections::Connection {
    Connections* owner;
    std::string key;
    // Held by libsoup; its end removes this entry.
    GSocketConnection* stream = nullptr;
    guint headerDeadline = 0;
    bool otherUser = true;

    void stopDeadline() {
        if (headerDeadline) g_source_remove(headerDeadline);
        headerDeadline = 0;
    }
    // Before this entry is dropped while its stream lives on.
    void release() {
        stopDeadline();
        g_object_weak_unref(G_OBJECT(stream), gone, this);
    }
};

Connections::Connections(SoupServer* server) : server_(server) {}

Connections::~Connections() {
    for (auto& [key, connection] : open_) connection->release();
}

void Connections::take(GSocket* socket) {
    Address local(g_socket_get_local_address(socket, nullptr));
    Address remote(g_socket_get_remote_address(socket, nullptr));
    // Gone before it could be looked at: dropping the socket closes it.
    if (!local || !remote) return;
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->key = keyOf(remote.get());
    // Asked before anything is read; a peer whose owner cannot be found is not served either.
    connection->otherUser = peerOwner(local.get(), remote.get()) != getuid();

    // Every wait for the peer to send or to take more ends after this long (G_IO_ERROR_TIMED_OUT).
    g_socket_set_timeout(socket, quietSeconds);
    connection->stream = g_socket_connection_factory_create_connection(socket);
    g_object_weak_ref(G_OBJECT(connection->stream), gone, connection.get());
    // A peer that trickles its headers a byte at a time is never quiet for long: it gets a deadline.
    connection->headerDeadline = g_timeout_add_seconds(
        headerSeconds,
        [](gpointer data) -> gboolean {
            auto* late = static_cast<Connection*>(data);
            late->headerDeadline = 0;
            // libsoup then reads the end of the stream and lets the connection go.
            g_socket_shutdown(g_socket_connection_get_socket(late->stream), TRUE, TRUE, nullptr);
            return G_SOURCE_REMOVE;
        },
        connection.get());
    GSocketConnection* stream = connection->stream;
    // An earlier connection from the same address and port that libsoup has not let go of yet.
    if (auto earlier = open_.find(connection->key); earlier != open_.end()) earlier->second->release();
    open_[connection->key] = std::move(connection);

    GError* error = nullptr;
    if (!soup_server_accept_iostream(server_, G_IO_STREAM(stream), local.get(), remote.get(), &error)) {
        std::fprintf(stderr, "zandrel-mcp: cannot serve a connection: %s\n", error->message);
        g_error_free(error);
    }
    g_object_unref(stream);
}

void Connections::gone(gpointer data, GObject*) noexcept {
    auto* connection = static_cast<Connection*>(data);
    connection->stopDeadline();
    connection->owner->open_.erase(connection->key);
}

Connections::Connection* Connections::find(SoupServerMessage* message) const {
    auto found = open_.find(keyOf(soup_server_message_get_remote_address(message)));
    return found == open_.end() ? nullptr : found->second.get();
}

bool Connections::fromOtherUser(SoupServerMessage* message) const {
    const Connection* connection = find(message);
    return !connection || connection->otherUser;
}

void Connections::headersArrived(SoupServerMessage* message) {
    if (auto* connection = find(message)) connection->stopDeadline();
}

void Connections::keepOpen(SoupServerMessage* message) {
    if (auto* connection = find(message)) g_socket_set_timeout(g_socket_connection_get_socket(connection->stream), 0);
}

}  // namespace companion
