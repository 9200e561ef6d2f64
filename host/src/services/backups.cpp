/*
 * Answers the page's backup commands. `call` checks the arguments first, hands the file work to a
 * worker through offMainThread and settles the CommandCall back on the main thread. The workers
 * get copies of the folder and the arguments, never the service itself, so its members stay out of
 * their reach. `write` and `discard_kept` are tied together by keptThisRun_, and `watch` stores
 * the channel that `report` sends to.
 */
#include "services/backups.hpp"

#include "backup/backup_store.hpp"
#include "main_thread.hpp"

#include <glib.h>

#include <ctime>

namespace zandrel {

namespace {

// Gives UTC in whole seconds: 0 becomes "1970-01-01T00:00:00Z", 20 characters. gmtime_r fills a
// local struct; gmtime's shared one could be overwritten, as this also runs on worker threads.
std::string isoTime(std::int64_t time) {
    std::time_t seconds = time;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Runs on a worker, since the counts are fetched anew for each file at every listing. Starting
// from an array makes an empty folder answer [] and not null.
Json listed(const std::string& folder) {
    Json list = Json::array();
    for (const auto& file : backup::listBackups(folder))
        list.push_back({{"name", file.name},
                        {"createdAt", isoTime(file.time)},
                        {"size", file.size},
                        {"kept", file.kept},
                        {"counts", backup::countsOf(folder, file.name)}});
    return list;
}

}  // namespace

void BackupService::report(const Result<backup::BackupFile>& outcome) {
    // Without a watcher the event is dropped, not stored: a page that starts watching later does
    // not hear of it.
    if (!watcher_) return;
    if (outcome) watcher_->send({{"event", "written"}, {"name", outcome.value().name}, {"createdAt", isoTime(outcome.value().time)}});
    else watcher_->send({{"event", "failed"}, {"reason", outcome.error().message}});
}

void BackupService::call(std::string_view command, const Json& args, CommandCall call) {
    // Holds its own copy of the call, so it can still answer after this function has returned. An
    // Error from a worker becomes a rejection here.
    auto answer = [call](Result<Json> result) {
        if (result) call.resolve(std::move(result).value());
        else call.reject(result.error().message);
    };
    if (command == "list") return offMainThread([folder = folder_]() -> Result<Json> { return listed(folder); }, answer);
    if (command == "read") {
        auto name = args.find("name");
        if (name == args.end() || !name->is_string()) return call.reject("read needs the name of a backup");
        // Only a backup's own name is taken: never a path, never another file of the folder.
        if (!backup::parseFileName(name->get<std::string>())) return call.reject("not the name of a backup: " + name->dump());
        // The return type is spelled out because one path returns an Error and the other a Json.
        return offMainThread(
            [folder = folder_, name = name->get<std::string>()]() -> Result<Json> {
                auto text = backup::readBackup(folder, name);
                if (!text) return text.error();
                return Json{{"contents", std::move(text).value()}};
            },
            answer);
    }
    if (command == "write") {
        auto contents = args.find("contents");
        if (contents == args.end() || !contents->is_string()) return call.reject("write needs the contents, as text");
        return offMainThread(
            [folder = folder_, text = contents->get<std::string>()]() -> Result<Json> {
                auto written = backup::writeBackup(folder, text, std::time(nullptr), true);
                if (!written) {
                    g_warning("the backup could not be written: %s", written.error().message.c_str());
                    return Error{"the backup could not be written: " + written.error().message};
                }
                return Json{{"name", written.value().name}};
            },
            [this, answer](Result<Json> result) {
                // The name is recorded before the page learns it, so a `discard_kept` sent right
                // after the answer finds it. This step uses the service on the main thread, so the
                // service must still exist when the worker finishes.
                if (result) keptThisRun_.insert(result.value().at("name").get<std::string>());
                answer(std::move(result));
            });
    }
    if (command == "discard_kept") {
        auto name = args.find("name");
        if (name == args.end() || !name->is_string()) return call.reject("discard_kept needs the name of a kept backup");
        // Only what this run kept for a replacement: the kept files of earlier runs and of the
        // small-backup rule stay for good.
        if (!keptThisRun_.contains(name->get<std::string>())) return call.reject("not a backup kept for a replacement: " + name->dump());
        // Forgotten before the file is removed: a second request for the same name is rejected
        // even while the first is still at work.
        keptThisRun_.erase(name->get<std::string>());
        return offMainThread([folder = folder_, name = name->get<std::string>()]() -> Result<Json> {
            auto removed = backup::removeKept(folder, name);
            if (!removed) return removed.error();
            return Json(true);
        }, answer);
    }
    if (command == "watch") {
        auto channel = call.channel(args.value("onEvent", Json()));
        if (!channel) return call.reject("watch needs a channel for the backups' events");
        // One page listens at a time: the latest to ask.
        watcher_ = std::move(channel);
        return call.resolve(nullptr);
    }
    // Reached only by a name that matched no branch above, as every branch returns.
    call.reject("unknown command " + std::string(command));
}

}  // namespace zandrel
