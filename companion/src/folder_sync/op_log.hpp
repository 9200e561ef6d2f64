#pragma once
// The logs in the sync folder: <folder>/zandrel-sync/devices/<device id>/segment-NNNNNN.jsonl, one
// operation per line. Only its device writes a directory. The open segment (the highest number)
// is only appended to, and fsynced; once it holds segmentBytes it is closed for good and the next
// starts, written whole under a temporary name and renamed, so that a folder sync never carries a
// half-made file as complete. 4 MiB holds about 20,000 operations: a year of daily use makes a
// handful of segments, not thousands of files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace companion::folder_sync {

inline constexpr std::uintmax_t defaultSegmentBytes = 4u << 20;

// The names of a device's numbered files: "segment-000012.jsonl", "snapshot-000003.json".
struct NumberedFiles {
    std::string_view prefix;
    std::string_view suffix;
    // The number of one of these names; 0 for any other name (a temporary one, a conflict copy).
    unsigned numberOf(const std::string& name) const;
    std::string name(unsigned number) const;
};
inline constexpr NumberedFiles segmentFiles{"segment-", ".jsonl"};

std::filesystem::path syncRoot(const std::filesystem::path& folder);
std::filesystem::path deviceDirectory(const std::filesystem::path& folder, const std::string& device);

class OpLogWriter {
public:
    explicit OpLogWriter(std::filesystem::path directory, std::uintmax_t segmentBytes = defaultSegmentBytes);
    // Appends the lines (each without its newline) and fsyncs; throws std::system_error (with the
    // errno, ENOSPC for a full disk) when they cannot all be written. A line cut off by a failure
    // is cut away before the next append.
    void append(const std::vector<std::string>& lines);

private:
    std::filesystem::path directory_;
    std::uintmax_t segmentBytes_;
};

struct LogFile {
    std::string device;
    // Relative to the sync root: the key under which how far it was read is kept.
    std::string key;
    std::filesystem::path path;
};
// Every file of operations in the folder: each device's segments and the conflict copies a folder
// sync made of them (read as more operations, never dropped). This device's own segments are left
// out: what they hold is already here.
std::vector<LogFile> logFiles(const std::filesystem::path& folder, const std::string& ownDevice);

struct Lines {
    std::vector<std::string> lines;
    // Where the next read starts: after the last complete line. A half-written last line waits.
    std::uintmax_t end = 0;
};
// The complete lines of `file` from `offset`; from the start when the file no longer continues
// there (it was replaced by another version).
Lines completeLines(const std::filesystem::path& file, std::uintmax_t offset);

}  // namespace companion::folder_sync
