/*
 * Feeds argument lists to parseOptions and checks both outcomes: filled options, or no options
 * together with an error text that is not empty.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(Options, ReadsTheWindowsCommandLineAndTheToolsOptions) {
    auto parsed = parseOptions({"--http-only", "--port", "4000", "--allow-origin", "http://127.0.0.1:9000", "--database", "/tmp/x.sqlite"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->httpOnly);
    EXPECT_EQ(parsed.options->port, 4000);
    // The given origin is added after the built-in one and does not replace it.
    EXPECT_EQ(parsed.options->allowedOrigins, (std::vector<std::string>{"zandrel://localhost", "http://127.0.0.1:9000"}));
    EXPECT_EQ(parsed.options->databasePath, "/tmp/x.sqlite");
    EXPECT_EQ(parseOptions({}).options->port, 3456);
}

TEST(Options, RefusesWhatItCannotUse) {
    // 0 and 65536 lie just outside the port range 1 to 65535; "80x" must not pass as 80.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--port"}, {"--port", "0"}, {"--port", "65536"}, {"--port", "80x"}, {"--port", "-1"}, {"--verbose"}, {"--allow-origin"}}) {
        auto parsed = parseOptions(args);
        EXPECT_FALSE(parsed.options) << args[0];
        EXPECT_FALSE(parsed.error.empty());
    }
}

}  // namespace
}  // namespace companion
