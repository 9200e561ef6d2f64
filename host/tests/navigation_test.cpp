/*
 * Checks the decision taken for each address the web view is about to open: show it, hand it to
 * the browser or refuse it. The decision rests on the address, on how the navigation began and on
 * the origin the window belongs to. Further tests cover taking the path out of the page's own
 * addresses and deriving the storage folders from the user's data and cache homes.
 */
#include "navigation.hpp"
#include "storage.hpp"

#include <gtest/gtest.h>

using namespace zandrel;

enum How { Script, Gesture, NewWindow };

struct NavigationCase {
    const char* uri;
    How how;
    NavigationDecision expected;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a case, in place
// of a dump of its bytes.
void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << '"' << c.uri << '"' << (c.how == NewWindow ? " in a new window" : c.how == Gesture ? " by the user" : " by a script");
}

// The first member marks a new window, the second a user gesture. NewWindow sets the first alone,
// so those cases carry no gesture.
NavigationAction actionOf(How how) {
    return {how == NewWindow, how == Gesture};
}

class DecideNavigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(DecideNavigation, ShowsOnlyThePageAndSendsWebAddressesToTheBrowser) {
    const auto& c = GetParam();
    EXPECT_EQ(decideNavigation(c.uri, actionOf(c.how), pageOrigin), c.expected) << c.uri;
}

using enum NavigationDecision;
// An own address must match the origin as a whole: a longer host, localhost placed before an @
// sign, or an added port makes it foreign. Web and mail addresses go to the browser after a
// gesture, and web addresses also for a new window, whatever the case of the scheme; a script
// alone is refused. Other schemes are refused even with a gesture, and so is the page itself in a
// new window.
INSTANTIATE_TEST_SUITE_P(
    Addresses, DecideNavigation,
    testing::Values(NavigationCase{"zandrel://localhost/", Script, Show},
                    NavigationCase{"zandrel://localhost", Gesture, Show},
                    NavigationCase{"zandrel://localhost/tasks/3?x=1#top", Script, Show},
                    NavigationCase{"zandrel://localhost/dashboard", NewWindow, Refuse},
                    NavigationCase{"zandrel://localhost.evil.example/", Gesture, Refuse},
                    NavigationCase{"zandrel://localhost@evil.example/", Gesture, Refuse},
                    NavigationCase{"zandrel://localhost:8080/", Gesture, Refuse},
                    NavigationCase{"zandrel://other/", Gesture, Refuse},
                    NavigationCase{"https://example.com/", Gesture, OpenInBrowser},
                    NavigationCase{"https://example.com/", NewWindow, OpenInBrowser},
                    NavigationCase{"https://example.com/", Script, Refuse},
                    NavigationCase{"HTTP://example.com/", NewWindow, OpenInBrowser},
                    NavigationCase{"mailto:someone@example.com", Gesture, OpenInBrowser},
                    NavigationCase{"mailto:someone@example.com", Script, Refuse},
                    NavigationCase{"http://localhost:5173/", Gesture, OpenInBrowser},
                    NavigationCase{"file:///etc/passwd", Gesture, Refuse},
                    NavigationCase{"javascript:alert(1)", NewWindow, Refuse},
                    NavigationCase{"data:text/html,<script>1</script>", Gesture, Refuse},
                    NavigationCase{"about:blank", Script, Refuse},
                    NavigationCase{"", Gesture, Refuse}));

TEST(DecideNavigation, TheDevelopmentOriginIsShownWhenItIsTheWindowsOrigin) {
    EXPECT_EQ(decideNavigation("http://localhost:5173/tasks/1", actionOf(Script), "http://localhost:5173"), Show);
    // Port 51730 merely begins with 5173, so comparing bare prefixes would show this address in
    // the window. It counts as an ordinary web address instead.
    EXPECT_EQ(decideNavigation("http://localhost:51730/", actionOf(Gesture), "http://localhost:5173"), OpenInBrowser);
}

TEST(PagePathOf, TakesThePathOfOwnAddressesOnly) {
    EXPECT_EQ(pagePathOf("zandrel://localhost/tasks/3?tab=2#x"), "/tasks/3");
    // An own address without a path gives an empty string, while a foreign one gives no value;
    // callers can tell the two apart.
    EXPECT_EQ(pagePathOf("zandrel://localhost"), "");
    // Escapes stay as written: %2E is not turned into a dot.
    EXPECT_EQ(pagePathOf("zandrel://localhost/index%2Ehtml"), "/index%2Ehtml");
    EXPECT_EQ(pagePathOf("zandrel://elsewhere/index.html"), std::nullopt);
    EXPECT_EQ(pagePathOf("https://localhost/index.html"), std::nullopt);
}

TEST(StorageDirs, AreNamedAfterTheApplicationUnderTheUsersHomes) {
    auto dirs = storageDirs("/home/ada/.local/share", "/home/ada/.cache");
    EXPECT_EQ(dirs.data, "/home/ada/.local/share/com.orvenhal.zandrel");
    EXPECT_EQ(dirs.cache, "/home/ada/.cache/com.orvenhal.zandrel");
    // Backups lie inside the data folder, not under the cache.
    EXPECT_EQ(dirs.backups, "/home/ada/.local/share/com.orvenhal.zandrel/backups");
}
