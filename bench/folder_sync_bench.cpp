// The sync folder's figures, printed by `make bench`:
//   - how long a device takes to apply 10,000 operations another device wrote (the aim: at most 2 s);
//   - a new device joining a folder that holds 10,000 tasks made by 100,000 operations, from a
//     snapshot and by replaying every operation.
// How soon a file delivered into the folder shows in the open window is measured end to end by
// bench/folder-sync-delivery.ts.
#include "folder_sync/engine.hpp"
#include "folder_sync/global_ids.hpp"
#include "folder_sync/op_log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using namespace companion;
using namespace companion::folder_sync;
namespace fs = std::filesystem;

struct Timed {
    double seconds;
    double cpuSeconds;
};

Timed timed(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
}

std::uintmax_t bytesIn(const fs::path& folder, const std::string& prefix) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix)) bytes += entry.file_size();
    return bytes;
}

void applyingTenThousand(const fs::path& root) {
    fs::create_directories(root / "shared");
    Store deskStore(":memory:"), laptopStore(":memory:");
    FolderSync desk(deskStore, root / "desk"), laptop(laptopStore, root / "laptop");
    desk.join(root / "shared");
    laptop.join(root / "shared");
    Api api(deskStore);
    // 2,500 tasks made and each changed three times: 10,000 operations.
    for (int i = 0; i < 2500; ++i) {
        Json task = api.handle({"POST", "/api/tasks", Json{{"title", "task " + std::to_string(i)}}.dump()}).body;
        std::string path = "/api/tasks/" + std::to_string(task["id"].get<long long>());
        api.handle({"PATCH", path, R"({"title":"renamed"})"});
        api.handle({"PATCH", path, R"({"tags":["bench"]})"});
    }
    desk.flush();
    std::vector<Event> events;
    Timed took = timed([&] { events = laptop.pull(); });
    std::printf("folder sync: applied the desk's log (%zu tasks, %.1f MiB in the folder) in %.2f s (%.2f s of processor time), %zu events\n",
                laptopStore.all(Kind::Task).size(), static_cast<double>(bytesIn(root / "shared", "segment-")) / (1 << 20), took.seconds,
                took.cpuSeconds, events.size());
}

// 10,000 tasks, each made and then changed nine times (title, status, tags): 100,000 operations,
// written straight to a device's log as that device would.
void writeHundredThousand(const fs::path& folder) {
    Store scratch(":memory:");
    Api api(scratch);
    Json made = api.handle({"POST", "/api/tasks", R"({"title":"template","tags":["bench"]})"}).body;
    Json form = globalForm(scratch, *tableOf("task"), made);
    OpLogWriter writer(deviceDirectory(folder, "bench-device"));
    std::vector<std::string> lines;
    std::int64_t wall = wallClockMs() - 3'600'000;
    std::uint32_t counter = 0;
    auto op = [&](OpType type, const std::string& id, const std::string& field, const Json& value) {
        lines.push_back(opLine({type, "task", id, field, value, {wall, counter++, "bench-device"}}));
        if (lines.size() == 5000) {
            writer.append(lines);
            lines.clear();
        }
    };
    const char* statuses[] = {"todo", "in_progress", "paused", "done"};
    for (int i = 0; i < 10000; ++i) {
        std::string id = newGlobalId();
        form["title"] = "task " + std::to_string(i);
        op(OpType::New, id, "", form);
        for (int change = 0; change < 9; ++change) {
            if (change % 3 == 0) op(OpType::Set, id, "title", "task " + std::to_string(i) + " take " + std::to_string(change));
            else if (change % 3 == 1) op(OpType::Set, id, "status", statuses[change % 4]);
            else op(change % 2 ? OpType::Remove : OpType::Add, id, "tags", "tag " + std::to_string(change));
        }
    }
    writer.append(lines);
}

void joiningFromASnapshot(const fs::path& root) {
    fs::create_directories(root / "shared");
    writeHundredThousand(root / "shared");
    Store deskStore(":memory:"), laptopStore(":memory:");
    FolderSync desk(deskStore, root / "desk"), laptop(laptopStore, root / "laptop");
    Timed replayed = timed([&] { desk.join(root / "shared"); });
    Timed written = timed([&] { desk.snapshot(); });
    Timed fromSnapshot = timed([&] { laptop.join(root / "shared"); });
    std::printf("folder sync: joining a folder of %zu tasks made by 100,000 operations (%.1f MiB of log): replaying them %.2f s (%.2f s of processor time)\n",
                deskStore.all(Kind::Task).size(), static_cast<double>(bytesIn(root / "shared", "segment-")) / (1 << 20), replayed.seconds,
                replayed.cpuSeconds);
    std::printf("folder sync: writing a snapshot of them %.2f s (%.1f MiB); joining from it %.2f s (%.2f s of processor time), %zu tasks\n",
                written.seconds, static_cast<double>(bytesIn(root / "shared", "snapshot-")) / (1 << 20), fromSnapshot.seconds, fromSnapshot.cpuSeconds,
                laptopStore.all(Kind::Task).size());
}

}  // namespace

int main() {
    fs::path root = fs::temp_directory_path() / ("zandrel-folder-sync-bench-" + std::to_string(::getpid()));
    applyingTenThousand(root / "apply");
    joiningFromASnapshot(root / "join");
    fs::remove_all(root);
    return 0;
}
