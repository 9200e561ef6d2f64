#pragma once
// Which addresses the window may show. The window only ever shows the page's own origin;
// web addresses go to the desktop's browser; everything else is refused.

#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

inline constexpr std::string_view pageScheme = "zandrel";
inline constexpr std::string_view pageOrigin = "zandrel://localhost";

enum class NavigationDecision { Show, OpenInBrowser, Refuse };

// True for `origin` itself and for any address below it ("/", "?" or "#" right after the origin).
bool isOwnAddress(std::string_view uri, std::string_view origin);

// How a navigation came about: a new-window request (a link with a target, window.open) or one in
// the page, and whether the user's own click or key started it.
struct NavigationAction {
    bool newWindow = false;
    bool userGesture = false;
};

// Web addresses go to the browser only when the user asked: a gesture or a new-window request;
// a script that merely sets `location` opens nothing. (Frames are refused by the page's policy.)
NavigationDecision decideNavigation(std::string_view uri, NavigationAction action, std::string_view origin);

// The path part of an address of the page's origin ("" for the bare origin), without query or
// fragment; nothing for any other address.
std::optional<std::string> pagePathOf(std::string_view uri);

}  // namespace zandrel
