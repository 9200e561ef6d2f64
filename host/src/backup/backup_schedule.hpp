#pragma once
// When the automatic backups are taken: when the program ends, and while it runs whenever the
// newest backup is a day old (checked every hour). The page hands over its data as the JSON text
// of a data file, or null when it holds nothing worth keeping; the file is written off the main
// thread.

#include "glib_glue.hpp"

#include <functional>
#include <string>

namespace zandrel {

class BackupSchedule {
public:
    BackupSchedule(WebKitWebView* view, std::string folder);
    BackupSchedule(const BackupSchedule&) = delete;
    BackupSchedule& operator=(const BackupSchedule&) = delete;
    ~BackupSchedule();

    // Takes a backup now; `done` runs on the main thread once it is stored, skipped or failed.
    void takeNow(std::function<void()> done);

private:
    static gboolean onHourly(gpointer self) noexcept;

    WebKitWebView* view_;
    std::string folder_;
    guint timer_ = 0;
    bool taking_ = false;
};

}  // namespace zandrel
