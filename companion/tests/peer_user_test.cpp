/*
 * Checks how the user owning the other end of a loopback connection is found, in two ways. The
 * first test builds netlink answers byte by byte and gives them to ownerInReply, so wrong and
 * damaged answers can be tried without the kernel. The second opens a real TCP connection within
 * this process and asks the kernel through peerOwner and socketOwner.
 */
#include "peer_user.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace companion {
namespace {

// Address and port are kept in network byte order, as the kernel's messages carry them, so they
// can be copied and compared without conversion.
Endpoint loopback(std::uint16_t port) {
    Endpoint endpoint;
    endpoint.family = AF_INET;
    const std::uint32_t address = htonl(INADDR_LOOPBACK);
    std::memcpy(endpoint.address.data(), &address, 4);
    endpoint.port = htons(port);
    return endpoint;
}

// The kernel's answer describing one socket, owned by `uid`, whose own end is `source`.
std::string answerFor(const Endpoint& source, uid_t uid) {
    // NLMSG_SPACE is the padded size to allocate, while NLMSG_LENGTH below is the unpadded length
    // that the header must state.
    std::string reply(NLMSG_SPACE(sizeof(inet_diag_msg)), '\0');
    auto* header = reinterpret_cast<nlmsghdr*>(reply.data());
    header->nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_msg));
    header->nlmsg_type = SOCK_DIAG_BY_FAMILY;
    inet_diag_msg message{};
    message.idiag_family = static_cast<std::uint8_t>(source.family);
    message.id.idiag_sport = source.port;
    std::memcpy(message.id.idiag_src, source.address.data(), 4);
    message.idiag_uid = uid;
    std::memcpy(NLMSG_DATA(header), &message, sizeof message);
    return reply;
}

TEST(PeerUser, ReadsTheOwnerOnlyFromAnAnswerAboutTheSocketAskedFor) {
    const Endpoint asked = loopback(40000);
    EXPECT_EQ(ownerInReply(answerFor(asked, 1234), asked), 1234u);

    std::string error(NLMSG_SPACE(sizeof(nlmsgerr)), '\0');
    auto* header = reinterpret_cast<nlmsghdr*>(error.data());
    header->nlmsg_len = NLMSG_LENGTH(sizeof(nlmsgerr));
    header->nlmsg_type = NLMSG_ERROR;
    Endpoint otherAddress = asked;
    otherAddress.address[3] = 2;
    const std::string whole = answerFor(asked, 1234);
    // The shortened answer loses its last 8 bytes, which hold the uid and the inode, while its
    // header still states the full length. The length must therefore be checked against the bytes
    // received before the uid is read.
    for (const auto& [reply, why] : {std::pair{error, "no such socket"},
                                     {answerFor(loopback(40001), 1234), "another port"},
                                     {answerFor(otherAddress, 1234), "another address"},
                                     {whole.substr(0, whole.size() - 8), "cut short"},
                                     {std::string(), "nothing"}})
        EXPECT_EQ(ownerInReply(reply, asked), std::nullopt) << why;
}

// A loopback connection of this process, seen from the accepting side.
struct Connected {
    int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    int accepted = -1;
    Connected() {
        // Port 0 lets the kernel choose a free port at bind; getsockname then writes it into the
        // same variable for connect to use.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listening, 1), 0);
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
        // This returns before accept is called because the kernel completes the handshake for the
        // listening queue, so one thread can play both sides.
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        accepted = ::accept(listening, nullptr, nullptr);
    }
    ~Connected() {
        ::close(accepted);
        ::close(client);
        ::close(listening);
    }
};

TEST(PeerUser, FindsTheOwnerOfThePeersSocketThroughTheKernel) {
    Connected connection;
    // The GSocket closes its descriptor when it is freed, so it gets a duplicate and Connected can
    // still close its own.
    GSocket* accepted = g_socket_new_from_fd(::dup(connection.accepted), nullptr);
    ASSERT_NE(accepted, nullptr);
    GSocketAddress* local = g_socket_get_local_address(accepted, nullptr);
    GSocketAddress* remote = g_socket_get_remote_address(accepted, nullptr);
    // The remote end is the client socket, which this process opened too, so its owner is the user
    // running the test.
    EXPECT_EQ(peerOwner(local, remote), getuid());

    // For a connection that does not exist, nothing is found.
    auto theirs = endpointOf(remote);
    auto unused = *endpointOf(local);
    // The port is converted to host order for the addition and back again; adding 1 to the stored
    // value would change the wrong byte on a little-endian machine.
    unused.port = htons(static_cast<std::uint16_t>(ntohs(unused.port) + 1));
    EXPECT_EQ(socketOwner(*theirs, unused), std::nullopt);

    g_object_unref(remote);
    g_object_unref(local);
    g_object_unref(accepted);
}

}  // namespace
}  // namespace companion
