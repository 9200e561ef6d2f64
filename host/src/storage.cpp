/*
 * Derives the storage paths from the user's folders and the application id; it only builds strings
 * and creates no folder.
 */
#include "storage.hpp"

#include "identity.hpp"

namespace zandrel {

StorageDirs storageDirs(std::string_view userDataHome, std::string_view userCacheHome) {
    auto under = [](std::string_view home) { return std::string(home) + "/" + std::string(identity::applicationId); };
    auto data = under(userDataHome);
    return {data, under(userCacheHome), data + "/backups"};
}

}  // namespace zandrel
