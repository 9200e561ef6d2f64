// Test and development tool: serves the embedded page over HTTP on 127.0.0.1 exactly as the
// program's own scheme handler resolves it, so a browser can load deep links and reloads.
// Usage: serve_page <port>   (0 picks a free port; the chosen one is printed)

#include "assets.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) noexcept {
    // The path as the client sent it, still percent-encoded: the resolver decodes it itself.
    GUri* uri = soup_server_message_get_uri(message);
    const char* raw = uri ? g_uri_get_path(uri) : path;
    auto asset = zandrel::resolveAsset(zandrel::embeddedAssets(), raw ? raw : "/");
    if (!asset) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    auto& bytes = asset.value().bytes;
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, asset.value().contentType.c_str(), SOUP_MEMORY_COPY,
                                     reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: serve_page <port>\n");
        return 2;
    }
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, onRequest, nullptr, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, static_cast<guint>(std::atoi(argv[1])), SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "serve_page: %s\n", error->message);
        return 1;
    }
    GSList* uris = soup_server_get_uris(server);
    std::printf("serving on port %d\n", g_uri_get_port(static_cast<GUri*>(uris->data)));
    std::fflush(stdout);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
