#pragma once
// Frees the sockets that the libsoup of Debian 12 keeps after their connections have ended.

#include <libsoup/soup.h>

namespace companion {

// To be called once, before the server listens.
void releaseAcceptedSockets(SoupServer* server);

}  // namespace companion
