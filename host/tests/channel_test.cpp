/*
 * Checks both sides of a channel: reading its id out of a JSON argument, and sending numbered
 * messages through a callback that here collects them in a vector.
 */
#include "bridge/channel.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zandrel {
namespace {

TEST(ChannelArgument, ReadsOnlyTheChannelForm) {
    EXPECT_EQ(channelIdOf("__CHANNEL__:0"), 0);
    EXPECT_EQ(channelIdOf("__CHANNEL__:4711"), 4711);
    // The prefix must match exactly and from the first character, with digits alone after it; a
    // bare number or null gives no id either.
    for (const nlohmann::json& other : {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:12x"), nlohmann::json("__CHANNEL__:-1"),
                                        nlohmann::json("__channel__:1"), nlohmann::json(" __CHANNEL__:1"), nlohmann::json(12), nlohmann::json()})
        EXPECT_FALSE(channelIdOf(other)) << other.dump();
}

TEST(HostChannel, NumbersMessagesFromZeroAndClosesWithTheirCount) {
    std::vector<nlohmann::json> sent;
    HostChannel channel(9, [&](long long id, const nlohmann::json& message) {
        EXPECT_EQ(id, 9);
        sent.push_back(message);
    });
    channel.send("a");
    channel.send({{"event", "Stdout"}});
    channel.close();
    // The channel is already closed, so neither this message nor the second close may reach the
    // callback.
    channel.send("after the end");
    channel.close();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (nlohmann::json{{"index", 0}, {"message", "a"}}));
    EXPECT_EQ(sent[1]["index"], 1);
    // The end record takes the next free index: 2, after messages 0 and 1.
    EXPECT_EQ(sent[2], (nlohmann::json{{"end", true}, {"index", 2}}));
}

}  // namespace
}  // namespace zandrel
