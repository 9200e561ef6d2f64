#pragma once
// This device in the sync folder: a random id, made once and kept in the companion's data folder
// (so that it names this machine's log for good), and a name people can read and change.

#include <filesystem>
#include <string>

namespace companion::folder_sync {

struct Device {
    std::string id;
    std::string name;
};

inline constexpr const char* deviceFile = "sync-device.json";

// The device kept in `dataFolder`, made (named after the host) when there is none. Throws when it
// can neither be read nor made.
Device loadDevice(const std::filesystem::path& dataFolder);
void saveDevice(const std::filesystem::path& dataFolder, const Device& device);

// A random UUID (version 4), the global id of a new record.
std::string newGlobalId();

// Writes `text` to `path` whole: under a temporary name first, flushed, then renamed over it.
// Throws std::system_error with the errno of what failed.
void writeFileWhole(const std::filesystem::path& path, const std::string& text);

}  // namespace companion::folder_sync
