/*
 * Runs a soup server on a loopback port and checks that the socket of each connection is freed
 * once the connection has ended. A client thread makes blocking requests one after another, while
 * the test's own thread turns the default main context, in which the server accepts and answers.
 * The sockets are counted through weak references, so the count itself keeps none of them alive.
 */
#include "accepted_sockets.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace companion {
namespace {

// One request on a connection of its own; the answer is read until the server closes.
bool request(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const char text[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // The size of the array includes its closing zero byte, which is not part of the request.
    ok = ok && ::send(fd, text, sizeof text - 1, 0) == static_cast<ssize_t>(sizeof text - 1);
    char buffer[512];
    while (ok && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
    return ok;
}

TEST(AcceptedSockets, EveryAcceptedSocketIsFreedWhenItsConnectionEnds) {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
            // Makes the server close after its answer; the reading loop in request() ends only
            // then.
            soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
            soup_server_message_set_status(message, 200, nullptr);
        },
        nullptr, nullptr);
    releaseAcceptedSockets(server);

    // Each socket reports its own end.
    static int accepted = 0;
    // Static because the callbacks are passed as plain C function pointers and so can capture
    // nothing.
    static int freed = 0;
    g_signal_connect(server, "request-started", G_CALLBACK(+[](SoupServer*, SoupServerMessage* message, gpointer) {
                         GSocket* socket = soup_server_message_get_socket(message);
                         // The signal comes for each request, not each connection; the mark keeps
                         // a socket from being counted twice.
                         if (g_object_get_data(G_OBJECT(socket), "counted")) return;
                         g_object_set_data(G_OBJECT(socket), "counted", GINT_TO_POINTER(1));
                         ++accepted;
                         g_object_weak_ref(G_OBJECT(socket), [](gpointer, GObject*) { ++freed; }, nullptr);
                     }),
                     nullptr);

    GError* error = nullptr;
    // Port 0 lets the system pick a free one, so the real number has to be read back from the
    // server's address.
    ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) << error->message;
    GSList* uris = soup_server_get_uris(server);
    const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    constexpr int connections = 50;
    std::atomic<int> answered = 0;
    std::thread client([&] {
        for (int i = 0; i < connections; ++i)
            if (request(port)) ++answered;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for `freed` as well, since a client may have its whole answer before the server drops
    // the socket. The iteration does not block, so the deadline is looked at even when no event
    // comes.
    while ((answered < connections || freed < connections) && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::yield();
    client.join();

    EXPECT_EQ(answered, connections);
    EXPECT_EQ(accepted, connections);
    EXPECT_EQ(freed, connections);
    soup_server_disconnect(server);
    g_object_unref(server);
}

}  // namespace
}  // namespace companion
