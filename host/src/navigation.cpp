/*
 * Sorts addresses by comparing text, keeping no state. decideNavigation asks isOwnAddress first
 * and looks at the scheme only of an address outside the origin. pagePathOf applies the same
 * prefix test to pageOrigin before cutting out the path.
 */
#include "navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zandrel {
namespace {

std::string lowerScheme(std::string_view uri) {
    // An address without a colon gives an empty scheme, which matches no browser scheme and so
    // ends in Refuse.
    auto colon = uri.find(':');
    std::string scheme(uri.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

}  // namespace

bool isOwnAddress(std::string_view uri, std::string_view origin) {
    if (uri.substr(0, origin.size()) != origin) return false;
    if (uri.size() == origin.size()) return true;
    char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

NavigationDecision decideNavigation(std::string_view uri, NavigationAction action, std::string_view origin) {
    if (isOwnAddress(uri, origin)) return action.newWindow ? NavigationDecision::Refuse : NavigationDecision::Show;
    if (!action.newWindow && !action.userGesture) return NavigationDecision::Refuse;
    static constexpr std::array<std::string_view, 3> browserSchemes{"http", "https", "mailto"};
    std::string scheme = lowerScheme(uri);
    if (std::find(browserSchemes.begin(), browserSchemes.end(), scheme) != browserSchemes.end())
        return NavigationDecision::OpenInBrowser;
    return NavigationDecision::Refuse;
}

std::optional<std::string> pagePathOf(std::string_view uri) {
    if (!isOwnAddress(uri, pageOrigin)) return std::nullopt;
    std::string_view rest = uri.substr(pageOrigin.size());
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

}  // namespace zandrel
