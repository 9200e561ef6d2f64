#pragma once
// Keeps the sync going in the GLib main loop: this device's new operations are written to the
// folder within a quarter of a second, the others' are applied as soon as a file monitor sees
// their files change, and everything once a minute and at start in case a monitor missed
// something (a folder on a network disk, or one that was not there yet). What the others changed
// is announced through `announce`, so the open window shows it at once.

#include "folder_sync/engine.hpp"

#include <gio/gio.h>

#include <functional>
#include <vector>

namespace companion::folder_sync {

class FolderWatcher {
public:
    using Announce = std::function<void(const std::vector<Event>&)>;
    FolderWatcher(FolderSync& sync, Announce announce);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Follows the folder now set (after a join or a leave) and syncs with it.
    void restart();
    // Writes and applies everything now; the events it announced.
    std::vector<Event> syncNow();

private:
    void watch();
    void unwatch();
    void pullSoon();
    static void onChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) noexcept;
    FolderSync& sync_;
    Announce announce_;
    std::vector<GFileMonitor*> monitors_;
    guint minute_ = 0;
    guint flushPoll_ = 0;
    guint pullSoon_ = 0;
};

}  // namespace companion::folder_sync
