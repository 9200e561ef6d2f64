#pragma once
// Which user owns the program at the other end of a loopback connection. Loopback is shared by
// every user of the machine; the kernel's socket diagnostics tell whose socket the peer's is.

#include <gio/gio.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace companion {

// One end of a TCP connection, its address and port as they travel (network byte order).
struct Endpoint {
    int family = 0;  // AF_INET or AF_INET6
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
};

std::optional<Endpoint> endpointOf(GSocketAddress* address);

// The owner of the TCP socket whose own end is `source` and whose other end is `destination`,
// asked of the kernel (NETLINK_SOCK_DIAG); nothing when there is no such socket.
std::optional<uid_t> socketOwner(const Endpoint& source, const Endpoint& destination);

// The owner of the peer's socket of a connection this process accepted.
std::optional<uid_t> peerOwner(GSocketAddress* local, GSocketAddress* remote);

// The owner named in the kernel's answer to a request for the socket whose own end is `source`.
std::optional<uid_t> ownerInReply(std::string_view reply, const Endpoint& source);

}  // namespace companion
