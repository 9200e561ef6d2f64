#pragma once
// When the automatic backups are taken: when the program ends, and while it runs whenever the
// newest backup is a day old (checked every hour). The page hands over its data as the JSON text
// of a data file, or null when it holds nothing worth keeping; the file is written off the main
// thread. The page is given a fixed time to answer: past it the backup has failed, and an answer
// that comes later is dropped.

#include "backup/backup_store.hpp"
#include "glib_glue.hpp"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace zandrel {

// How long the page may take to hand over its data before the backup is given up.
inline constexpr guint pageAnswerSeconds = 20;

class BackupSchedule {
public:
    // Seconds since the epoch: the time a backup is named after and the daily check reads.
    using Clock = std::function<std::int64_t()>;
    // What became of a daily backup: the file written, or why there is none. Nothing is reported
    // when the page held nothing worth keeping.
    using Report = std::function<void(const Result<backup::BackupFile>&)>;

    BackupSchedule(WebKitWebView* view, std::string folder, Report report, Clock clock = [] { return std::int64_t(std::time(nullptr)); });
    BackupSchedule(const BackupSchedule&) = delete;
    BackupSchedule& operator=(const BackupSchedule&) = delete;
    ~BackupSchedule();

    // The backup taken as the program ends; `done` runs on the main thread once it is stored,
    // skipped, failed or given up. Its failures are logged only: the window is closing.
    void takeNow(std::function<void()> done);
    // Takes the daily backup if it is due.
    void checkDaily();

private:
    static gboolean onHourly(gpointer self) noexcept;
    void take(Report report, std::function<void()> done);

    WebKitWebView* view_;
    std::string folder_;
    Report report_;
    Clock clock_;
    guint timer_ = 0;
    bool taking_ = false;
};

}  // namespace zandrel
