#pragma once
// Sync through a shared folder, apart from watching it: joining and leaving a folder, writing this
// device's queued operations to its log, and reading and applying the other devices' new ones.
// Every process that opens the store records its changes (see Recorder); the one that runs the
// HTTP server writes and reads the folder.

#include "api.hpp"
#include "folder_sync/device.hpp"
#include "folder_sync/merge.hpp"
#include "folder_sync/op_log.hpp"
#include "folder_sync/recorder.hpp"
#include "folder_sync/snapshot.hpp"
#include "store.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace companion::folder_sync {

// What went wrong with the folder, in words for the window.
inline constexpr const char* folderMissing = "The sync folder does not exist";
inline constexpr const char* folderNotWritable = "The sync folder is not writable";
inline constexpr const char* folderFull = "The disk of the sync folder is full";

class FolderSync {
public:
    // `dataFolder` keeps this device's id and name, and the backup taken before the first merge.
    // A snapshot is written after every `snapshotEvery` operations of this device.
    FolderSync(Store& store, std::filesystem::path dataFolder, std::uintmax_t segmentBytes = defaultSegmentBytes,
               std::size_t snapshotEvery = defaultSnapshotEvery);
    ~FolderSync();
    FolderSync(const FolderSync&) = delete;
    FolderSync& operator=(const FolderSync&) = delete;

    // Starts syncing with `folder`: what is here is recorded, what is there is merged (after a
    // backup of the store, the first time). The error in words, or empty; on an error nothing is
    // joined and nothing changes.
    std::string join(const std::filesystem::path& folder);
    // Stops syncing; the data stays as it is.
    void leave();
    std::optional<std::filesystem::path> folder();

    // Writes the queued operations to this device's log, then applies the others' new ones: the
    // events that announce what changed here. The error is kept for status().
    std::vector<Event> syncNow();
    // Only the writing part (with a snapshot when one is due): the error in words, or empty. The
    // error is kept for status(); the operations stay queued until they are written.
    std::string flush();
    // Writes a snapshot of everything kept now: the error in words, or empty.
    std::string snapshot();
    std::vector<Event> pull();

    const Device& device();
    void rename(const std::string& name);
    // {folder, device: {id, name}, devices: [{id, name, lastChange}], lastSync, error}
    Json status();

private:
    std::string writeDeviceName(const std::filesystem::path& folder);
    void backupStore();
    std::string write();
    // What this device holds, for a snapshot: the kept state and the logs it covers.
    Json snapshotContents(const std::filesystem::path& folder);
    // Merges the others' newest snapshots that hold more than what was read here; the records they changed.
    void readSnapshots(const std::filesystem::path& folder, std::set<std::pair<std::string, std::string>>& touched, std::map<std::string, Stamp>& newest);
    Store& store_;
    std::filesystem::path dataFolder_;
    std::uintmax_t segmentBytes_;
    std::size_t snapshotEvery_;
    std::optional<Device> device_;
    MergeState state_;
    Recorder recorder_;
};

// The words for a failed file operation on the folder.
std::string folderError(int error);

}  // namespace companion::folder_sync
