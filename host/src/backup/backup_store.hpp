#pragma once
// The automatic backups: compressed JSON files of all the page's data in a folder of their own,
// beside (never inside) WebKit's storage. Each is written to a temporary file and renamed, so a
// crash or a full disk leaves the earlier files as they were. After each write the folder keeps
// the newest file of each of the last 14 days with a backup and of each of the 8 weeks before
// those. "Newest" means last written (the file's modification time), not the time in its name:
// the clock may have been stepped since, and the file just written is always kept. A backup less
// than half the size of the one before it (data that went missing, an empty database after a
// wipe) sets that one aside as kept: kept files are never rotated away.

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
    // When it was written: its modification time, in seconds since the epoch.
    std::int64_t written = 0;
};

// "zandrel-20261216T103842Z.json.gz", or with ".kept" before ".json.gz".
std::string fileNameFor(std::int64_t time, bool kept = false);
// The file a name stands for; nothing for any other name (paths and hidden files included).
std::optional<BackupFile> parseFileName(std::string_view name);

// The names that rotation removes from `files` once `justWritten` is stored: never a kept one,
// never `justWritten`. Files count as newer by when they were written; the time in a name only
// says which day and week a file stands for.
std::vector<std::string> filesToRemove(const std::vector<BackupFile>& files, std::string_view justWritten);

// Whether the daily backup is due at `now`: the newest backup that is not kept is a day old, or
// there is none. A name dated after `now` (written while the clock was ahead) does not count.
bool dailyBackupDue(const std::vector<BackupFile>& files, std::int64_t now);

// Writes `contents` to a path, whole or not at all.
using Writer = std::function<Result<bool>(const std::string& path, const std::string& contents)>;
Result<bool> writeAtomically(const std::string& path, const std::string& contents);

// The folder's backups (regular files only, never a link), last written first.
std::vector<BackupFile> listBackups(const std::string& folder);

// Removes the temporary files of writes that never finished (the program was killed in the
// middle); answers their names. Only while no other program can be writing there.
std::vector<std::string> removeUnfinishedWrites(const std::string& folder);

// Removes a kept backup by its name; any other name is refused.
Result<bool> removeKept(const std::string& folder, std::string_view name);

// Stores `json` as the backup taken at `now` (its name and its modification time), then applies
// the small-backup rule and rotation. A kept backup (the data an import or a restore is about to
// replace) is never rotated away. A failed write changes nothing in the folder.
Result<BackupFile> writeBackup(const std::string& folder, std::string_view json, std::int64_t now, bool kept = false,
                               const Writer& writer = writeAtomically);

// The JSON text of a backup that `name` names in `folder`. Only a regular file is read: a link or
// a pipe under a backup's name is refused at once.
Result<std::string> readBackup(const std::string& folder, std::string_view name);

// The "counts" member at the head of a backup's JSON, read from its first part only; null when
// the file has none.
nlohmann::json countsOf(const std::string& folder, std::string_view name);

}  // namespace zandrel::backup
