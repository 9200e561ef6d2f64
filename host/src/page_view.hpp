#pragma once
// The web view that shows the page: its persistent storage, the page's URI scheme and the
// navigation policy. Thin adapters over WebKit; the decisions live in assets and navigation.

#include "context.hpp"
#include "glib_glue.hpp"

#include <string_view>

namespace zandrel {

// The address the window starts on and the origin it may show.
std::string_view windowStartAddress() noexcept;
std::string_view windowOrigin() noexcept;

// Creates the web view of the window `main`. `automation` is honoured only by builds that allow it.
WebKitWebView* createPageView(const AppContext& context, bool automation);

}  // namespace zandrel
