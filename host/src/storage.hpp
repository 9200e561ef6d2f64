#pragma once
// Where the web view keeps the page's storage: fixed per user, so the database and the theme
// survive reloads and restarts.

#include <string>
#include <string_view>

namespace zandrel {

struct StorageDirs {
    std::string data;
    std::string cache;
};

StorageDirs storageDirs(std::string_view userDataHome, std::string_view userCacheHome);

}  // namespace zandrel
