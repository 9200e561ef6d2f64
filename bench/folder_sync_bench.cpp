// How long a device takes to apply 10,000 operations another device wrote to the sync folder
// (the aim: at most 2 s), and how large the log is. Run by `make bench`.
#include "folder_sync/engine.hpp"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

int main() {
    using namespace companion;
    using namespace companion::folder_sync;
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zandrel-folder-sync-bench-" + std::to_string(::getpid()));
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
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "shared"))
        if (entry.is_regular_file()) bytes += entry.file_size();
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    auto events = laptop.pull();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("folder sync: applied the desk's log (%zu tasks, %.1f MiB in the folder) in %.2f s (%.2f s of processor time), %zu events\n",
                laptopStore.all(Kind::Task).size(), static_cast<double>(bytes) / (1 << 20), seconds, cpuSeconds, events.size());
    fs::remove_all(root);
    return 0;
}
