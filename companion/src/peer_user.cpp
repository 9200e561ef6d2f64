#include "peer_user.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace companion {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::size_t addressBytes(int family) {
    return family == AF_INET ? 4 : 16;
}

void copyAddress(__be32 (&to)[4], const Endpoint& from) {
    std::memcpy(to, from.address.data(), addressBytes(from.family));
}

}  // namespace

std::optional<Endpoint> endpointOf(GSocketAddress* address) {
    if (!G_IS_INET_SOCKET_ADDRESS(address)) return std::nullopt;
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    GInetAddress* host = g_inet_socket_address_get_address(inet);
    Endpoint endpoint;
    endpoint.family = g_inet_address_get_family(host) == G_SOCKET_FAMILY_IPV4 ? AF_INET : AF_INET6;
    const std::size_t size = g_inet_address_get_native_size(host);
    if (size != addressBytes(endpoint.family)) return std::nullopt;
    std::memcpy(endpoint.address.data(), g_inet_address_to_bytes(host), size);
    endpoint.port = htons(g_inet_socket_address_get_port(inet));
    return endpoint;
}

std::optional<uid_t> ownerInReply(std::string_view reply, const Endpoint& source) {
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply.data());
    int left = static_cast<int>(reply.size());
    // An error answer (no such socket) or one for another socket names no owner.
    for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
        inet_diag_msg message;
        std::memcpy(&message, NLMSG_DATA(header), sizeof message);
        if (message.idiag_family != source.family || message.id.idiag_sport != source.port ||
            std::memcmp(message.id.idiag_src, source.address.data(), addressBytes(source.family)) != 0)
            return std::nullopt;
        return message.idiag_uid;
    }
    return std::nullopt;
}

std::optional<uid_t> socketOwner(const Endpoint& source, const Endpoint& destination) {
    if (source.family != destination.family || (source.family != AF_INET && source.family != AF_INET6)) return std::nullopt;
    Descriptor diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.get() < 0) return std::nullopt;
    // The kernel answers at once; the bound only guards against a kernel that never does.
    timeval patience{1, 0};
    ::setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = static_cast<std::uint8_t>(source.family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    message.request.id.idiag_sport = source.port;
    message.request.id.idiag_dport = destination.port;
    copyAddress(message.request.id.idiag_src, source);
    copyAddress(message.request.id.idiag_dst, destination);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != sizeof message)
        return std::nullopt;
    alignas(nlmsghdr) char reply[8192];
    const ssize_t size = ::recv(diag.get(), reply, sizeof reply, 0);
    if (size <= 0) return std::nullopt;
    return ownerInReply(std::string_view(reply, static_cast<std::size_t>(size)), source);
}

std::optional<uid_t> peerOwner(GSocketAddress* local, GSocketAddress* remote) {
    auto ours = endpointOf(local);
    auto theirs = endpointOf(remote);
    if (!ours || !theirs) return std::nullopt;
    // The peer's socket has the remote end as its own and ours as its other.
    return socketOwner(*theirs, *ours);
}

}  // namespace companion
