#include "paced_body.hpp"

namespace companion {

namespace {

constexpr guint pauseMs = 2;

struct Pacing {
    SoupServerMessage* message;
    std::string body;
    std::size_t sent = 0;
    guint timer = 0;

    void appendNext() {
        const std::size_t size = std::min(pacedPieceBytes, body.size() - sent);
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, body.data() + sent, size);
        sent += size;
    }
    void stop() {
        if (timer) g_source_remove(timer);
        timer = 0;
    }
};

}  // namespace

void respondPaced(SoupServerMessage* message, int status, const char* contentType, std::string body) {
    soup_server_message_set_status(message, status, nullptr);
    if (body.size() <= pacedPieceBytes) {
        soup_server_message_set_response(message, contentType, SOUP_MEMORY_COPY, body.data(), body.size());
        return;
    }
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_content_type(headers, contentType, nullptr);
    soup_message_headers_set_content_length(headers, static_cast<goffset>(body.size()));
    // Pieces already written are not kept a second time.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);

    auto* pacing = new Pacing{message, std::move(body)};
    g_object_set_data_full(G_OBJECT(message), "zandrel-pacing", pacing, [](gpointer data) {
        auto* done = static_cast<Pacing*>(data);
        done->stop();
        delete done;
    });
    g_signal_connect(message, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                         auto* pacing = static_cast<Pacing*>(data);
                         if (pacing->sent == pacing->body.size() || pacing->timer) return;
                         pacing->timer = g_timeout_add(
                             pauseMs,
                             [](gpointer data) -> gboolean {
                                 auto* pacing = static_cast<Pacing*>(data);
                                 pacing->timer = 0;
                                 pacing->appendNext();
                                 soup_server_message_unpause(pacing->message);
                                 return G_SOURCE_REMOVE;
                             },
                             pacing);
                     }),
                     pacing);
    // A reader that leaves early ends the message: nothing more is appended.
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) { static_cast<Pacing*>(data)->stop(); }),
                     pacing);
    pacing->appendNext();
}

}  // namespace companion
