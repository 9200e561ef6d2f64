/*
 * Answers the window's requests about the sync folder by calling FolderSync and FolderWatcher. A
 * PUT is checked in full, then applied, and the watcher is restarted when the folder changed.
 * Successful requests return the status as it stands after the work.
 */
#include "folder_sync/routes.hpp"

namespace companion::folder_sync {

namespace {

Response refused(int status, const std::string& error) {
    return {status, {{"error", error}}, {}};
}

// Both fields are checked before either is applied, so a malformed folder does not leave a new
// name behind. A field that is absent is left as it is; a null folder means leave.
Response changed(FolderSync& sync, FolderWatcher& watcher, const std::string& body) {
    Json change = Json::parse(body, nullptr, false);
    if (!change.is_object()) return refused(400, "the body must be a JSON object");
    if (change.contains("deviceName")) {
        const Json& name = change["deviceName"];
        if (!name.is_string() || name.get_ref<const std::string&>().empty() || name.get_ref<const std::string&>().size() > 100)
            return refused(400, "\"deviceName\" must be a text of 1 to 100 characters");
    }
    if (change.contains("folder")) {
        const Json& folder = change["folder"];
        if (!folder.is_null() && (!folder.is_string() || folder.get_ref<const std::string&>().empty()))
            return refused(400, "\"folder\" must be a folder's path or null");
    }
    if (change.contains("deviceName")) sync.rename(change["deviceName"]);
    if (change.contains("folder")) {
        if (change["folder"].is_null()) sync.leave();
        else if (auto error = sync.join(change["folder"].get<std::string>()); !error.empty()) return refused(400, error);
        // Reached only after a leave or a successful join. It replaces the monitors and syncs at
        // once, so the status below already reflects the first sync.
        watcher.restart();
    }
    return {200, sync.status(), {}};
}

}  // namespace

std::optional<Response> syncFolderRoute(FolderSync& sync, FolderWatcher& watcher, const Request& request) {
    if (request.path == "/api/sync-folder") {
        if (request.method == "GET") return Response{200, sync.status(), {}};
        if (request.method == "PUT") return changed(sync, watcher, request.body);
        return refused(405, "this route takes GET and PUT");
    }
    if (request.path == "/api/sync-folder/now") {
        if (request.method != "POST") return refused(405, "this route takes POST");
        // The events are not needed here, as syncNow() announces them itself. A failure inside it
        // is logged and does not change the 200.
        watcher.syncNow();
        return Response{200, sync.status(), {}};
    }
    return std::nullopt;
}

}  // namespace companion::folder_sync
