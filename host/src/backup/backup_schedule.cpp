#include "backup/backup_schedule.hpp"

#include "main_thread.hpp"

#include <memory>

namespace zandrel {

namespace {

constexpr const char* dataFileScript = "return window.__zandrelBackup ? await window.__zandrelBackup() : null;";

// One backup in progress. It lives until the page has answered, which may be after the backup
// was given up (or never, when the page's process is stuck).
struct Taking {
    std::string folder;
    BackupSchedule::Clock clock;
    BackupSchedule::Report report;
    std::function<void()> done;
    GObjectPtr<GCancellable> cancellable;
    guint timeout = 0;
    // The backup has been stored, skipped, failed or given up, and `done` has run.
    bool over = false;
};

// Ends the backup once: says what became of it and runs `done`. Nothing of `taking` is touched
// after `done`, which may close the window.
void conclude(Taking* taking, const Result<backup::BackupFile>* outcome) {
    taking->over = true;
    auto report = std::move(taking->report);
    auto done = std::move(taking->done);
    if (outcome && *outcome) g_message("backup written: %s", outcome->value().name.c_str());
    if (outcome && !*outcome) g_warning("the backup could not be written: %s", outcome->error().message.c_str());
    if (outcome && report) report(*outcome);
    done();
}

gboolean onGiveUp(gpointer data) noexcept {
    auto* taking = static_cast<Taking*>(data);
    taking->timeout = 0;
    Result<backup::BackupFile> failed = Error{"the page did not hand over its data within " + std::to_string(pageAnswerSeconds) + " s"};
    // The page's answer, if it ever comes, frees `taking`.
    auto* cancellable = taking->cancellable.get();
    g_object_ref(cancellable);
    conclude(taking, &failed);
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    return G_SOURCE_REMOVE;
}

void onPageAnswer(GObject* view, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Taking> taking(static_cast<Taking*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (taking->over) {
        if (value) g_message("the page's data came after the backup was given up: dropped");
        if (value) g_object_unref(value);
        g_clear_error(&error);
        return;
    }
    if (taking->timeout) g_source_remove(taking->timeout);
    taking->timeout = 0;
    if (!value) {
        Result<backup::BackupFile> failed = Error{std::string("the page did not hand over its data: ") + (error ? error->message : "unknown error")};
        g_clear_error(&error);
        return conclude(taking.get(), &failed);
    }
    if (!jsc_value_is_string(value)) {
        // The page holds nothing worth keeping (or is not ours).
        g_object_unref(value);
        return conclude(taking.get(), nullptr);
    }
    char* text = jsc_value_to_string(value);
    g_object_unref(value);
    std::string json(text ? text : "");
    g_free(text);
    auto now = taking->clock();
    auto folder = taking->folder;
    offMainThread([folder = std::move(folder), json = std::move(json), now] { return backup::writeBackup(folder, json, now); },
                  [writing = taking.release()](Result<backup::BackupFile> written) {
                      std::unique_ptr<Taking> owned(writing);
                      conclude(owned.get(), &written);
                  });
}

}  // namespace

BackupSchedule::BackupSchedule(WebKitWebView* view, std::string folder, Report report, Clock clock)
    : view_(view), folder_(std::move(folder)), report_(std::move(report)), clock_(std::move(clock)) {
    timer_ = g_timeout_add_seconds(3600, onHourly, this);
}

BackupSchedule::~BackupSchedule() {
    if (timer_) g_source_remove(timer_);
}

gboolean BackupSchedule::onHourly(gpointer data) noexcept {
    static_cast<BackupSchedule*>(data)->checkDaily();
    return G_SOURCE_CONTINUE;
}

void BackupSchedule::checkDaily() {
    if (!taking_ && backup::dailyBackupDue(backup::listBackups(folder_), clock_())) take(report_, [] {});
}

void BackupSchedule::takeNow(std::function<void()> done) {
    take(nullptr, std::move(done));
}

void BackupSchedule::take(Report report, std::function<void()> done) {
    taking_ = true;
    auto* taking = new Taking{folder_, clock_, std::move(report),
                              [this, done = std::move(done)] {
                                  taking_ = false;
                                  done();
                              },
                              adoptGObject(g_cancellable_new())};
    taking->timeout = g_timeout_add_seconds(pageAnswerSeconds, onGiveUp, taking);
    webkit_web_view_call_async_javascript_function(view_, dataFileScript, -1, nullptr, nullptr, nullptr, taking->cancellable.get(),
                                                   onPageAnswer, taking);
}

}  // namespace zandrel
