#pragma once
// The server's open connections, each handed to libsoup by this process itself: whose program is at
// the other end, and how long each may stay quiet. A connection has 10 seconds to send its request's
// headers, and while it is read or answered, 10 seconds at a time to move on; only event streams stay
// open as long as their reader wants.

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace companion {

class Connections {
public:
    static constexpr guint headerSeconds = 10;
    static constexpr guint quietSeconds = 10;

    explicit Connections(SoupServer* server);
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // Takes a newly accepted socket: asks who owns its peer, then gives it to the server.
    void take(GSocket* socket);
    // Whether the message came from a program of another user of this machine (or from one whose
    // user could not be told).
    bool fromOtherUser(SoupServerMessage* message) const;
    // The message's headers are complete: its connection no longer has to hurry.
    void headersArrived(SoupServerMessage* message);
    // An event stream: its connection stays open however long it is quiet.
    void keepOpen(SoupServerMessage* message);

    std::size_t size() const { return open_.size(); }

private:
    struct Connection;
    Connection* find(SoupServerMessage* message) const;
    static void gone(gpointer connection, GObject*) noexcept;

    SoupServer* server_;
    // By the peer's address and port, which libsoup tells of each message.
    std::unordered_map<std::string, std::unique_ptr<Connection>> open_;
};

}  // namespace companion
