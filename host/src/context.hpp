#pragma once
// The application context: everything fixed when the program is built, assembled once per run.

#include "asset_table.hpp"
#include "identity.hpp"
#include "window_icon.hpp"

#include <cstddef>
#include <functional>
#include <string_view>

namespace zandrel {

struct WindowConfig {
    std::string_view label = "main";
    std::string_view title = identity::productName;  // the product name is the window title
    std::string_view entryPath = "/";
    int innerWidth = 1280;
    int innerHeight = 800;
    bool resizable = true;
    bool decorated = true;
    bool zoomShortcuts = false;
    bool developerTools = false;
};

struct AppContext {
    WindowConfig window;
    std::span<const unsigned char, windowIconBytes> icon;
    AssetTable assets;
};

// Checks the compiled-in pieces; throws when one is unusable.
AppContext buildContext(AssetTable assets, std::span<const unsigned char, windowIconBytes> icon);

inline constexpr std::size_t contextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* contextThreadName = "gen-app-context";  // at most 15 characters

// Builds the context on its own thread with an 8 MiB stack and waits for it. Ends the process
// with status 101 when the thread cannot be created or the build fails.
AppContext buildContextOnThread(const std::function<AppContext()>& build, std::size_t stackSize = contextThreadStack);

}  // namespace zandrel
