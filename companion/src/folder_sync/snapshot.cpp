/*
 * Writes, finds, reads and merges the snapshots that devices leave in their directories.
 * writeSnapshot() adds the next number and then drops the older files, so readers go by the
 * highest number. A reader takes the paths from newestSnapshots(), passes each through
 * readSnapshot(), and gives what that accepts to mergeSnapshot(). The outer shape is checked on
 * reading and each row on merging, so one bad row does not cost the rest.
 */
#include "folder_sync/snapshot.hpp"

#include "folder_sync/device.hpp"
#include "folder_sync/op_log.hpp"

#include <fstream>
#include <system_error>

namespace companion::folder_sync {

namespace {

namespace fs = std::filesystem;

constexpr NumberedFiles snapshotFiles{"snapshot-", ".json"};

// Throws a Json::exception when the row is too short or the entry is not text; mergeSnapshot()
// relies on this to skip the row.
const std::string& textAt(const Json& row, std::size_t index) {
    return row.at(index).get_ref<const std::string&>();
}

}  // namespace

void writeSnapshot(const fs::path& directory, const Json& snapshot) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) throw std::system_error(error, "cannot make " + directory.string());
    unsigned newest = 0;
    std::vector<fs::path> older;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // Names that are not snapshots, temporary ones included, give 0 and are neither counted
        // nor removed.
        if (unsigned number = snapshotFiles.numberOf(entry.path().filename().string())) {
            newest = std::max(newest, number);
            older.push_back(entry.path());
        }
    }
    // With snapshot 3 present this writes 4; in an empty directory it writes 1. If writing throws,
    // the older files are still there.
    writeFileWhole(directory / snapshotFiles.name(newest + 1), snapshot.dump(-1, ' ', false, Json::error_handler_t::replace));
    // Only once the new one is whole: a device that reads now finds one or the other.
    for (const auto& path : older) fs::remove(path, error);
}

// A missing or unreadable devices directory gives an empty list, as the error code keeps the
// iterator from throwing.
std::vector<SnapshotFile> newestSnapshots(const fs::path& folder, const std::string& ownDevice) {
    std::vector<SnapshotFile> files;
    std::error_code error;
    for (const auto& device : fs::directory_iterator(syncRoot(folder) / "devices", error)) {
        const std::string id = device.path().filename().string();
        if (id == ownDevice || !device.is_directory(error)) continue;
        unsigned newest = 0;
        for (const auto& entry : fs::directory_iterator(device.path(), error))
            if (entry.is_regular_file(error)) newest = std::max(newest, snapshotFiles.numberOf(entry.path().filename().string()));
        // Numbers start at 1, so 0 means that this device has no snapshot.
        if (newest) files.push_back({id, "devices/" + id + "/" + snapshotFiles.name(newest), device.path() / snapshotFiles.name(newest)});
    }
    return files;
}

// A file cut short does not parse and gives nothing, so it can be tried again later. The rows
// themselves are not looked at here.
std::optional<Json> readSnapshot(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Json snapshot = Json::parse(in, nullptr, false);
    if (!snapshot.is_object() || !snapshot.contains("covers") || !snapshot["covers"].is_object()) return std::nullopt;
    for (const char* rows : {"records", "fields", "members"})
        if (!snapshot.contains(rows) || !snapshot[rows].is_array()) return std::nullopt;
    return snapshot;
}

// `snapshot` must have passed readSnapshot(): the three arrays are read below without checking
// that they exist.
Merged mergeSnapshot(MergeState& state, const Json& snapshot) {
    Merged merged;
    auto noteStamp = [&](const std::string& text) {
        if (auto stamp = parseStamp(text); stamp && *stamp > merged.newest) merged.newest = *stamp;
    };
    // A row of another shape (a later version's, or damaged) is left out, as an unreadable operation is.
    for (const auto& row : snapshot["records"]) {
        try {
            // All entries are read before mergeRecord() is called, so a malformed row throws
            // before it can change the state. The two loops below work the same way.
            if (state.mergeRecord(textAt(row, 0), textAt(row, 1), row.at(2).get<bool>(), textAt(row, 3))) merged.touched.insert({textAt(row, 0), textAt(row, 1)});
            // Noted even when the merge changed nothing, so that `newest` covers the whole
            // snapshot and not just what was news here.
            noteStamp(textAt(row, 3));
        } catch (const Json::exception&) {
        }
    }
    for (const auto& row : snapshot["fields"]) {
        try {
            // The value is handed over as JSON text, which keeps the text "1" distinct from the
            // number 1.
            if (state.mergeField(textAt(row, 0), textAt(row, 1), textAt(row, 2), row.at(3).dump(), textAt(row, 4)))
                merged.touched.insert({textAt(row, 0), textAt(row, 1)});
            noteStamp(textAt(row, 4));
        } catch (const Json::exception&) {
        }
    }
    for (const auto& row : snapshot["members"]) {
        try {
            if (state.mergeMember(textAt(row, 0), textAt(row, 1), textAt(row, 2), row.at(3).dump(), row.at(4).get<bool>(), textAt(row, 5)))
                merged.touched.insert({textAt(row, 0), textAt(row, 1)});
            noteStamp(textAt(row, 5));
        } catch (const Json::exception&) {
        }
    }
    if (snapshot.contains("devices") && snapshot["devices"].is_object())
        for (const auto& [device, text] : snapshot["devices"].items())
            if (auto stamp = text.is_string() ? parseStamp(text.get<std::string>()) : std::nullopt) merged.devices[device] = *stamp;
    return merged;
}

}  // namespace companion::folder_sync
