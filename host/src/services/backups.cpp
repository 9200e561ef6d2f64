#include "services/backups.hpp"

#include "backup/backup_store.hpp"
#include "main_thread.hpp"

#include <glib.h>

#include <ctime>

namespace zandrel {

namespace {

std::string isoTime(std::int64_t time) {
    std::time_t seconds = time;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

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

void BackupService::call(std::string_view command, const Json& args, CommandCall call) {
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
            answer);
    }
    call.reject("unknown command " + std::string(command));
}

}  // namespace zandrel
