/*
 * Checks the gate that decides from the method, host and origin of a request whether it is served.
 * The host is judged first: a name that is not loopback, or none at all, is refused even for a
 * GET. An origin outside the list then stops only the changing methods.
 */
#include "guard.hpp"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(Guard, AnswersOnlyLoopbackHostNames) {
    for (const char* host : {"localhost", "localhost:3456", "LOCALHOST:3456", "127.0.0.1", "127.0.0.1:80", "[::1]", "[::1]:3456"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    // Loopback must be the whole name, so 127.0.0.1.nip.io fails, and a port must be one run of
    // digits.
    for (const char* host : {"", "evil.test", "evil.test:3456", "localhost.evil.test", "127.0.0.1.nip.io", "localhost:", "localhost:34x",
                             "[::1", "0.0.0.0:3456", "localhost:3456:1"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(Guard, RefusesChangesFromForeignOriginsButServesToolsWithoutOne) {
    const std::vector<std::string> allowed{"zandrel://localhost"};
    EXPECT_EQ(judge("PATCH", "localhost:3456", "zandrel://localhost", allowed), Verdict::Serve);
    EXPECT_EQ(judge("PATCH", "localhost:3456", std::nullopt, allowed), Verdict::Serve);
    EXPECT_EQ(judge("GET", "localhost:3456", "https://evil.test", allowed), Verdict::Serve);
    EXPECT_EQ(judge("OPTIONS", "localhost:3456", "https://evil.test", allowed), Verdict::Serve);
    for (const char* method : {"POST", "PATCH", "PUT", "DELETE"})
        EXPECT_EQ(judge(method, "localhost:3456", "https://evil.test", allowed), Verdict::RefuseOrigin) << method;
    // The text "null" counts as an origin that was sent, unlike nullopt, so it must be on the
    // list.
    EXPECT_EQ(judge("POST", "localhost:3456", "null", allowed), Verdict::RefuseOrigin);
    EXPECT_EQ(judge("GET", "evil.test:3456", std::nullopt, allowed), Verdict::RefuseHost);
    EXPECT_EQ(judge("GET", std::nullopt, std::nullopt, allowed), Verdict::RefuseHost);
}

}  // namespace
}  // namespace companion
