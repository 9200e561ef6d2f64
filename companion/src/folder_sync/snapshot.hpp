#pragma once
// Compacted snapshots, so that a new device catches up without replaying every operation ever
// written. Each device now and then writes the whole merged state it holds to its own directory,
// `snapshot-NNNNNN.json`, under a temporary name and renamed, then removes its older ones:
//   {"device", "covers": {log file key: offset}, "devices": {id: newest stamp},
//    "records": [[table, id, created, deletion stamp]], "fields": [[table, id, field, value, stamp]],
//    "members": [[table, id, field, member, present, stamp]]}
// It carries every stamp, so merging it is merging operations: whatever mix of snapshots and
// operations a device reads, it ends where the operations alone would take it. "covers" names, for
// each device's segment, how much of it the state holds: a reader goes on from there.

#include "folder_sync/merge.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace companion::folder_sync {

// About one closed segment's worth of this device's operations between two snapshots.
inline constexpr std::size_t defaultSnapshotEvery = 20000;

// Writes `snapshot` as the newest in `directory` (this device's own), whole, then removes the
// older ones. Throws std::system_error when it cannot.
void writeSnapshot(const std::filesystem::path& directory, const Json& snapshot);

struct SnapshotFile {
    std::string device;
    // Relative to the sync root, like the logs' keys.
    std::string key;
    std::filesystem::path path;
};
// The newest snapshot of each device but `ownDevice`.
std::vector<SnapshotFile> newestSnapshots(const std::filesystem::path& folder, const std::string& ownDevice);

// The snapshot in `file`; nothing while it is not whole (still arriving) or not one.
std::optional<Json> readSnapshot(const std::filesystem::path& file);

struct Merged {
    // The records whose kept state changed.
    std::set<std::pair<std::string, std::string>> touched;
    // The newest stamp in it, and the newest change of each device it names.
    Stamp newest;
    std::map<std::string, Stamp> devices;
};
// Merges a snapshot into the kept state, stamp by stamp as operations merge.
Merged mergeSnapshot(MergeState& state, const Json& snapshot);

}  // namespace companion::folder_sync
