#include "accepted_sockets.hpp"

namespace companion {

namespace {

// libsoup 3.2 accepts a connection, gives the new socket to the connection (which takes its own
// reference) and never drops the reference that accepting returned. Every connection so leaves
// its GSocket behind, a few hundred bytes each, for as long as the process lives.
bool acceptingLeaks() {
    return soup_get_major_version() == 3 && soup_get_minor_version() == 2;
}

void onRequestStarted(SoupServer*, SoupServerMessage* message, gpointer) {
    static const GQuark released = g_quark_from_static_string("zandrel-accept-reference-released");
    GSocket* socket = soup_server_message_get_socket(message);
    // The first message of a connection starts while it is being accepted; later ones on the same
    // connection find the mark.
    if (!socket || g_object_get_qdata(G_OBJECT(socket), released)) return;
    g_object_set_qdata(G_OBJECT(socket), released, GINT_TO_POINTER(1));
    // At that point the socket is held by its connection and by the lost reference, nothing else.
    // Any other count means a libsoup that does not lose it: then nothing is dropped.
    if (g_atomic_int_get(&G_OBJECT(socket)->ref_count) == 2) g_object_unref(socket);
}

}  // namespace

void releaseAcceptedSockets(SoupServer* server) {
    if (acceptingLeaks()) g_signal_connect(server, "request-started", G_CALLBACK(onRequestStarted), nullptr);
}

}  // namespace companion
