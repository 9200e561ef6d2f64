/*
 * Drives FolderSync from the GLib main loop: queued operations are flushed every 250 ms, file
 * events lead to a pull, and a full sync runs each minute. The minute's sync also catches changes
 * that no monitor reported. pullSoon_ holds the one pending reaction to file events, either a pull
 * or a restart. Callbacks get a bare pointer to the watcher, so the destructor has to remove every
 * source and handler.
 */
#include "folder_sync/watcher.hpp"

#include <cstdio>
#include <filesystem>

namespace companion::folder_sync {

namespace {

namespace fs = std::filesystem;

void logProblem(const char* what, const std::exception& e) {
    std::fprintf(stderr, "zandrel-mcp: sync folder: %s: %s\n", what, e.what());
}

}  // namespace

FolderWatcher::FolderWatcher(FolderSync& sync, Announce announce) : sync_(sync), announce_(std::move(announce)) {
    minute_ = g_timeout_add_seconds(
        60,
        [](gpointer self) -> gboolean {
            auto* watcher = static_cast<FolderWatcher*>(self);
            // A folder that appeared meanwhile (a disk mounted late) gets its monitors now.
            watcher->watch();
            // watch() comes first, so a file that arrives during the sync still raises an event.
            watcher->syncNow();
            return G_SOURCE_CONTINUE;
        },
        this);
    flushPoll_ = g_timeout_add(
        250,
        [](gpointer self) -> gboolean {
            auto* watcher = static_cast<FolderWatcher*>(self);
            // Exceptions stop here because they must not pass through GLib's C code. The timer
            // goes on, and the next attempt comes 250 ms later.
            try {
                watcher->sync_.flush();
            } catch (const std::exception& e) {
                logProblem("writing", e);
            }
            return G_SOURCE_CONTINUE;
        },
        this);
    restart();
}

FolderWatcher::~FolderWatcher() {
    unwatch();
    // An id of 0 means no such source; pullSoon_ is 0 whenever nothing is pending.
    for (guint source : {minute_, flushPoll_, pullSoon_})
        if (source) g_source_remove(source);
}

void FolderWatcher::restart() {
    watch();
    syncNow();
}

// An empty result can mean that nothing happened or that the sync failed; only the log tells them
// apart.
std::vector<Event> FolderWatcher::syncNow() {
    try {
        auto events = sync_.syncNow();
        announce_(events);
        return events;
    } catch (const std::exception& e) {
        logProblem("syncing", e);
        return {};
    }
}

void FolderWatcher::unwatch() {
    for (auto* monitor : monitors_) {
        // Disconnected before the reference is dropped: someone else holding the monitor could
        // otherwise still cause a call into this object.
        g_signal_handlers_disconnect_by_data(monitor, this);
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    monitors_.clear();
}

// Starts from nothing each time, so it can be called again at any moment and leaves no monitor of
// an earlier folder. Without a folder, none remain.
void FolderWatcher::watch() {
    unwatch();
    std::optional<fs::path> folder;
    try {
        folder = sync_.folder();
    } catch (const std::exception& e) {
        logProblem("reading its settings", e);
    }
    if (!folder) return;
    // The devices' directory (a new device appears there) and each device's own.
    std::vector<fs::path> directories{syncRoot(*folder) / "devices"};
    std::error_code error;
    // This device's own directory is left out, so its own writes there do not set off a pull. The
    // devices directory stays first in the list, because onChanged() recognises it by its place.
    for (const auto& entry : fs::directory_iterator(directories[0], error))
        if (entry.is_directory(error) && entry.path().filename() != sync_.device().id) directories.push_back(entry.path());
    for (const auto& directory : directories) {
        GFile* file = g_file_new_for_path(directory.c_str());
        GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        // Only this function's reference to the file is dropped; the monitor's is kept in
        // monitors_ until unwatch().
        g_object_unref(file);
        if (!monitor) continue;
        g_signal_connect(monitor, "changed", G_CALLBACK(onChanged), this);
        monitors_.push_back(monitor);
    }
}

void FolderWatcher::onChanged(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event, gpointer self) noexcept {
    auto* watcher = static_cast<FolderWatcher*>(self);
    // A new device's directory needs a monitor of its own.
    if (event == G_FILE_MONITOR_EVENT_CREATED && monitor == watcher->monitors_.front()) {
        // restart() releases all monitors, including the one whose signal is being handled, so it
        // waits until the loop is idle. If something is already pending, its id is kept and no
        // second source is added.
        watcher->pullSoon_ = watcher->pullSoon_ ? watcher->pullSoon_ : g_idle_add(
            [](gpointer self) -> gboolean {
                auto* watcher = static_cast<FolderWatcher*>(self);
                // Cleared before the work, since returning G_SOURCE_REMOVE ends this source; a
                // stale id would block later reactions and be removed twice.
                watcher->pullSoon_ = 0;
                watcher->restart();
                return G_SOURCE_REMOVE;
            },
            watcher);
        return;
    }
    watcher->pullSoon();
}

void FolderWatcher::pullSoon() {
    // The first event starts the wait and later ones do not extend it: events at 0, 10 and 40 ms
    // lead to one pull at about 50 ms.
    if (pullSoon_) return;
    // A file arriving makes several events; they are read together, a moment later.
    pullSoon_ = g_timeout_add(
        50,
        [](gpointer self) -> gboolean {
            auto* watcher = static_cast<FolderWatcher*>(self);
            watcher->pullSoon_ = 0;
            try {
                watcher->announce_(watcher->sync_.pull());
            } catch (const std::exception& e) {
                logProblem("reading", e);
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace companion::folder_sync
