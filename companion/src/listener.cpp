#include "listener.hpp"

#include <cstdio>
#include <exception>

namespace companion {

Listener::Listener(GSocket* listening, std::function<void(GSocket*)> accepted)
    : socket_(G_SOCKET(g_object_ref(listening))), accepted_(std::move(accepted)) {
    g_socket_set_blocking(socket_, FALSE);
    watch();
}

Listener::~Listener() {
    if (retry_) g_source_remove(retry_);
    if (watch_) {
        g_source_destroy(watch_);
        g_source_unref(watch_);
    }
    g_socket_close(socket_, nullptr);
    g_object_unref(socket_);
}

void Listener::watch() {
    watch_ = g_socket_create_source(socket_, G_IO_IN, nullptr);
    g_source_set_callback(
        watch_, G_SOURCE_FUNC(+[](GSocket*, GIOCondition, gpointer self) -> gboolean { return static_cast<Listener*>(self)->acceptAll(); }),
        this, nullptr);
    g_source_attach(watch_, nullptr);
}

gboolean Listener::acceptAll() noexcept {
    for (;;) {
        GError* error = nullptr;
        GSocket* socket = g_socket_accept(socket_, nullptr, &error);
        if (socket) {
            if (failing_) std::fprintf(stderr, "zandrel-mcp: accepting connections again\n");
            failing_ = false;
            try {
                accepted_(socket);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "zandrel-mcp: taking a connection: %s\n", e.what());
            }
            g_object_unref(socket);
            continue;
        }
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            g_error_free(error);
            return G_SOURCE_CONTINUE;
        }
        // Out of descriptors or memory: the connection stays queued, and the socket stays readable.
        // Watching it now would spin, so look again a little later, when connections that ended or
        // timed out have given descriptors back.
        if (!failing_) std::fprintf(stderr, "zandrel-mcp: cannot accept a connection: %s; trying again every %u ms\n", error->message, retryMs);
        failing_ = true;
        g_error_free(error);
        g_source_unref(watch_);
        watch_ = nullptr;
        retry_ = g_timeout_add(
            retryMs,
            [](gpointer self) -> gboolean {
                auto* listener = static_cast<Listener*>(self);
                listener->retry_ = 0;
                listener->watch();
                return G_SOURCE_REMOVE;
            },
            this);
        return G_SOURCE_REMOVE;
    }
}

}  // namespace companion
