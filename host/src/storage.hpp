#pragma once
// Where the web view keeps the page's storage: fixed per user, so the database and the theme
// survive reloads and restarts. The backups lie in the same folder, in one that WebKit never uses.

#include <string>
#include <string_view>

namespace zandrel {

struct StorageDirs {
    std::string data;
    std::string cache;
    std::string backups;
};

StorageDirs storageDirs(std::string_view userDataHome, std::string_view userCacheHome);

}  // namespace zandrel
