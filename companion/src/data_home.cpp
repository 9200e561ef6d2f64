/*
 * Finds the database's folder, makes it when missing, tightens the files and gets the id. A folder
 * that cannot be made ends in an exception; the later steps add their problems to one warning,
 * parted by semicolons.
 */
#include "data_home.hpp"

#include "data_folder.hpp"

#include <filesystem>
#include <stdexcept>

namespace companion {

DataHome prepareDataHome(const std::string& database, bool shared) {
    if (database == ":memory:") return {};
    auto parent = std::filesystem::path(database).parent_path();
    // A bare name such as "tasks.db" has no parent path, so the current directory stands in.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (auto error = data_folder::makeFolder(folder); !error.empty()) throw std::runtime_error(error);
    DataHome home;
    auto note = [&](const std::string& problem) {
        if (problem.empty()) return;
        if (!home.warning.empty()) home.warning += "; ";
        home.warning += problem;
    };
    if (shared) note(data_folder::secureFolder(folder));
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) note(data_folder::secureFile(database + suffix));
    std::string error;
    home.instanceId = data_folder::companionId(folder, error);
    note(error);
    return home;
}

}  // namespace companion
