#include "backup/backup_schedule.hpp"

#include "backup/backup_store.hpp"
#include "main_thread.hpp"

#include <ctime>
#include <memory>

namespace zandrel {

namespace {

constexpr std::int64_t backupInterval = 24 * 3600;
// How long the page may take to hand over its data before the backup is given up.
constexpr guint pageAnswerSeconds = 20;
constexpr const char* dataFileScript = "return window.__zandrelBackup ? await window.__zandrelBackup() : null;";

struct Taking {
    std::string folder;
    std::function<void()> done;
    GObjectPtr<GCancellable> cancellable;
    guint timeout = 0;
};

void finish(Taking* taking) {
    std::unique_ptr<Taking> owned(taking);
    owned->done();
}

void onPageAnswer(GObject* view, GAsyncResult* result, gpointer data) noexcept {
    auto* taking = static_cast<Taking*>(data);
    if (taking->timeout) g_source_remove(taking->timeout);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        g_warning("no backup: the page did not hand over its data: %s", error ? error->message : "unknown error");
        g_clear_error(&error);
        return finish(taking);
    }
    if (!jsc_value_is_string(value)) {
        // The page holds nothing worth keeping (or is not ours).
        g_object_unref(value);
        return finish(taking);
    }
    char* text = jsc_value_to_string(value);
    g_object_unref(value);
    std::string json(text ? text : "");
    g_free(text);
    offMainThread([folder = taking->folder, json = std::move(json)] { return backup::writeBackup(folder, json, std::time(nullptr)); },
                  [taking](Result<backup::BackupFile> written) {
                      if (written) g_message("backup written: %s", written.value().name.c_str());
                      else g_warning("the backup could not be written: %s", written.error().message.c_str());
                      finish(taking);
                  });
}

}  // namespace

BackupSchedule::BackupSchedule(WebKitWebView* view, std::string folder) : view_(view), folder_(std::move(folder)) {
    timer_ = g_timeout_add_seconds(3600, onHourly, this);
}

BackupSchedule::~BackupSchedule() {
    if (timer_) g_source_remove(timer_);
}

gboolean BackupSchedule::onHourly(gpointer data) noexcept {
    auto* self = static_cast<BackupSchedule*>(data);
    auto files = backup::listBackups(self->folder_);
    auto newest = std::ranges::find_if(files, [](const backup::BackupFile& f) { return !f.kept; });
    if (!self->taking_ && (newest == files.end() || std::time(nullptr) - newest->time >= backupInterval))
        self->takeNow([] {});
    return G_SOURCE_CONTINUE;
}

void BackupSchedule::takeNow(std::function<void()> done) {
    taking_ = true;
    auto* taking = new Taking{folder_,
                              [this, done = std::move(done)] {
                                  taking_ = false;
                                  done();
                              },
                              adoptGObject(g_cancellable_new())};
    taking->timeout = g_timeout_add_seconds(pageAnswerSeconds, [](gpointer data) -> gboolean {
        auto* t = static_cast<Taking*>(data);
        t->timeout = 0;
        g_cancellable_cancel(t->cancellable.get());
        return G_SOURCE_REMOVE;
    }, taking);
    webkit_web_view_call_async_javascript_function(view_, dataFileScript, -1, nullptr, nullptr, nullptr, taking->cancellable.get(),
                                                   onPageAnswer, taking);
}

}  // namespace zandrel
