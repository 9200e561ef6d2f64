/*
 * Sends requests over loopback sockets through a Listener and Connections, and checks that a
 * client of the same user is served and that nothing is kept of a connection after its end. The
 * Listener hands each accepted socket to Connections, and an early handler reports the arrived
 * headers and answers by whose connection it is. The client blocks on a thread of its own, while
 * the server's side runs in the main context that runUntil turns.
 */
#include "connections.hpp"

#include "listener.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace companion {
namespace {

// One request on a connection of its own; the answer's status line, read until the server closes.
std::string request(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    const char text[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, text, sizeof text - 1, 0) == static_cast<ssize_t>(sizeof text - 1)) {
        char buffer[512];
        ssize_t size;
        while ((size = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(size));
    }
    ::close(fd);
    // Without a line end the whole answer is returned, and after a failed connect or send an empty
    // text, so neither can pass for the expected status line.
    return answer.substr(0, answer.find("\r\n"));
}

// A server whose connections are accepted by a Listener and kept by Connections, as the companion's.
struct Served {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    Connections connections{server};
    std::unique_ptr<Listener> listener;
    int port = 0;
    // Lets a test see each socket before Connections takes it.
    std::function<void(GSocket*)> onAccept;

    Served() {
        // An early handler runs once the headers are in, before the body is read, so another
        // user's request is answered with 403 without waiting for its body.
        soup_server_add_early_handler(
            server, nullptr,
            [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
                auto& connections = static_cast<Served*>(self)->connections;
                connections.headersArrived(message);
                soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
                soup_server_message_set_status(message, connections.fromOtherUser(message) ? 403 : 200, nullptr);
            },
            this, nullptr);
        // Bound to port 0 on loopback so that the system picks the port, which can be asked for
        // only after the bind.
        GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
        EXPECT_TRUE(g_socket_bind(socket, any, TRUE, nullptr) && g_socket_listen(socket, nullptr));
        GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
        port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        listener = std::make_unique<Listener>(socket, [this](GSocket* accepted) {
            // Called before the socket is handed on, so a weak reference set here is in place
            // before the connection can end.
            if (onAccept) onAccept(accepted);
            connections.take(accepted);
        });
        g_object_unref(bound);
        g_object_unref(any);
        g_object_unref(loopback);
        g_object_unref(socket);
    }
    ~Served() {
        // The Listener goes first, so that no new socket is handed to a server that is already
        // disconnected.
        listener.reset();
        soup_server_disconnect(server);
        g_object_unref(server);
    }
    // Runs the main loop until `done` or 30 seconds have passed.
    template <typename Done>
    void runUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The iteration never blocks, so `done` and the deadline are checked even when no event
        // comes, and a lost connection makes the test fail instead of hang.
        while (!done() && std::chrono::steady_clock::now() < deadline)
            if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::yield();
    }
};

TEST(Connections, ServesTheSameUserAndLetsEveryConnectionGoWhenItEnds) {
    Served served;
    static int accepted = 0;
    // Static, as the weak reference's callback is a plain function pointer that can capture
    // nothing.
    static int freed = 0;
    served.onAccept = [](GSocket* socket) {
        ++accepted;
        g_object_weak_ref(G_OBJECT(socket), [](gpointer, GObject*) { ++freed; }, nullptr);
    };

    constexpr int count = 50;
    std::atomic<int> answered = 0;
    std::thread client([&] {
        for (int i = 0; i < count; ++i)
            if (request(served.port) == "HTTP/1.1 200 OK") ++answered;
    });
    // Waiting for the answers alone would be too early: a client can read the close before the
    // server has dropped its last reference.
    served.runUntil([&] { return answered == count && freed == count; });
    client.join();

    EXPECT_EQ(answered, count);
    EXPECT_EQ(accepted, count);
    // Sockets, and the bookkeeping of their connections, are all released.
    EXPECT_EQ(freed, count);
    EXPECT_EQ(served.connections.size(), 0u);
}

}  // namespace
}  // namespace companion
