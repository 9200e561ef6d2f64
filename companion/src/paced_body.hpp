#pragma once
// Large answers go out a piece at a time. A browser handed many megabytes at once receives them in
// one long stretch of its page's main thread (over 100 ms for a 20 MB snapshot), and the window
// stops answering meanwhile; in pieces with short pauses, each stretch stays short.

#include <libsoup/soup.h>

#include <string>

namespace companion {

// Answers at most this much at once; a larger body is paced.
constexpr std::size_t pacedPieceBytes = 64 * 1024;

// Sets the status and the body; a body over one piece is written a piece at a time, the next
// one about 2 ms after the last has been handed to the connection.
void respondPaced(SoupServerMessage* message, int status, const char* contentType, std::string body);

}  // namespace companion
