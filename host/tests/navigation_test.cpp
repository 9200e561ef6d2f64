#include "navigation.hpp"
#include "storage.hpp"

#include <gtest/gtest.h>

using namespace zandrel;

struct NavigationCase {
    const char* uri;
    bool newWindow;
    NavigationDecision expected;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << '"' << c.uri << '"' << (c.newWindow ? " in a new window" : "");
}

class DecideNavigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(DecideNavigation, ShowsOnlyThePageAndSendsWebAddressesToTheBrowser) {
    const auto& c = GetParam();
    EXPECT_EQ(decideNavigation(c.uri, c.newWindow, pageOrigin), c.expected) << c.uri;
}

using enum NavigationDecision;
INSTANTIATE_TEST_SUITE_P(
    Addresses, DecideNavigation,
    testing::Values(NavigationCase{"zandrel://localhost/", false, Show},
                    NavigationCase{"zandrel://localhost", false, Show},
                    NavigationCase{"zandrel://localhost/tasks/3?x=1#top", false, Show},
                    NavigationCase{"zandrel://localhost/dashboard", true, Refuse},
                    NavigationCase{"zandrel://localhost.evil.example/", false, Refuse},
                    NavigationCase{"zandrel://localhost@evil.example/", false, Refuse},
                    NavigationCase{"zandrel://localhost:8080/", false, Refuse},
                    NavigationCase{"zandrel://other/", false, Refuse},
                    NavigationCase{"https://example.com/", false, OpenInBrowser},
                    NavigationCase{"https://example.com/", true, OpenInBrowser},
                    NavigationCase{"HTTP://example.com/", true, OpenInBrowser},
                    NavigationCase{"mailto:someone@example.com", false, OpenInBrowser},
                    NavigationCase{"http://localhost:5173/", false, OpenInBrowser},
                    NavigationCase{"file:///etc/passwd", false, Refuse},
                    NavigationCase{"javascript:alert(1)", true, Refuse},
                    NavigationCase{"data:text/html,<script>1</script>", false, Refuse},
                    NavigationCase{"about:blank", false, Refuse},
                    NavigationCase{"", false, Refuse}));

TEST(DecideNavigation, TheDevelopmentOriginIsShownWhenItIsTheWindowsOrigin) {
    EXPECT_EQ(decideNavigation("http://localhost:5173/tasks/1", false, "http://localhost:5173"), Show);
    EXPECT_EQ(decideNavigation("http://localhost:51730/", false, "http://localhost:5173"), OpenInBrowser);
}

TEST(PagePathOf, TakesThePathOfOwnAddressesOnly) {
    EXPECT_EQ(pagePathOf("zandrel://localhost/tasks/3?tab=2#x"), "/tasks/3");
    EXPECT_EQ(pagePathOf("zandrel://localhost"), "");
    EXPECT_EQ(pagePathOf("zandrel://localhost/index%2Ehtml"), "/index%2Ehtml");
    EXPECT_EQ(pagePathOf("zandrel://elsewhere/index.html"), std::nullopt);
    EXPECT_EQ(pagePathOf("https://localhost/index.html"), std::nullopt);
}

TEST(StorageDirs, AreNamedAfterTheApplicationUnderTheUsersHomes) {
    auto dirs = storageDirs("/home/ada/.local/share", "/home/ada/.cache");
    EXPECT_EQ(dirs.data, "/home/ada/.local/share/com.orvenhal.zandrel");
    EXPECT_EQ(dirs.cache, "/home/ada/.cache/com.orvenhal.zandrel");
}
