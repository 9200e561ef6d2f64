#pragma once
// The window's routes for the sync folder:
//   GET  /api/sync-folder       {folder, device: {id, name}, devices: [{id, name, lastChange}], lastSync, error}
//   PUT  /api/sync-folder       {folder?: DIR | null, deviceName?: TEXT}: join (null: leave), rename
//   POST /api/sync-folder/now   write and read the folder now
// Each answers with the state as GET does; a folder that cannot be joined gets 400 with the error
// in words, and nothing changes.

#include "api.hpp"
#include "folder_sync/watcher.hpp"

#include <optional>

namespace companion::folder_sync {

// Nothing when the request is for another route.
std::optional<Response> syncFolderRoute(FolderSync& sync, FolderWatcher& watcher, const Request& request);

}  // namespace companion::folder_sync
