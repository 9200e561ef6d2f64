#pragma once
// The automatic backups: compressed JSON files of all the page's data in a folder of their own,
// beside (never inside) WebKit's storage. Each is written to a temporary file and renamed, so a
// crash or a full disk leaves the earlier files as they were. After each write the folder keeps
// the newest file of each of the last 14 days with a backup and of each of the 8 weeks before
// those. A backup less than half the size of the one before it (data that went missing, an empty
// database after a wipe) sets that one aside as kept: kept files are never rotated away.

#include "result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel::backup {

inline constexpr int dailyKept = 14;
inline constexpr int weeklyKept = 8;

struct BackupFile {
    std::string name;
    // Seconds since the epoch (UTC), from the name.
    std::int64_t time = 0;
    std::uintmax_t size = 0;
    bool kept = false;
};

// "zandrel-20261216T103842Z.json.gz", or with ".kept" before ".json.gz".
std::string fileNameFor(std::int64_t time, bool kept = false);
// The file a name stands for; nothing for any other name (paths and hidden files included).
std::optional<BackupFile> parseFileName(std::string_view name);

// The names that rotation removes from `files`: never a kept one, never the newest.
std::vector<std::string> filesToRemove(const std::vector<BackupFile>& files);

// Writes `contents` to a path, whole or not at all.
using Writer = std::function<Result<bool>(const std::string& path, const std::string& contents)>;
Result<bool> writeAtomically(const std::string& path, const std::string& contents);

// The folder's backups, newest first.
std::vector<BackupFile> listBackups(const std::string& folder);

// Stores `json` as the backup taken at `now`, then applies the small-backup rule and rotation. A
// kept backup (the data an import or a restore is about to replace) is never rotated away. A
// failed write changes nothing in the folder.
Result<BackupFile> writeBackup(const std::string& folder, std::string_view json, std::int64_t now, bool kept = false,
                               const Writer& writer = writeAtomically);

// The JSON text of a backup that `name` names in `folder`.
Result<std::string> readBackup(const std::string& folder, std::string_view name);

// The "counts" member at the head of a backup's JSON, read from its first part only; null when
// the file has none.
nlohmann::json countsOf(const std::string& folder, std::string_view name);

}  // namespace zandrel::backup
