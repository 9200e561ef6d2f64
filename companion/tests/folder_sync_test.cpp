// The sync folder's files and failures, one device or two at a time.
#include "folder_sync/engine.hpp"
#include "folder_sync/op_log.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace companion::folder_sync {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("zandrel-folder-sync-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) {
        fs::remove_all(root);
        fs::create_directories(root / "shared");
    }
    ~Folder() { fs::remove_all(root); }
    fs::path root;
    static inline int counter = 0;
};

struct Machine {
    Machine(const fs::path& data) : sync(store, data), api(store) {}
    Json create(const std::string& title) { return api.handle({"POST", "/api/tasks", Json{{"title", title}}.dump()}).body; }
    std::vector<std::string> titles() {
        std::vector<std::string> titles;
        for (const auto& task : store.all(Kind::Task)) titles.push_back(task["title"]);
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    Store store{":memory:"};
    FolderSync sync;
    Api api;
};

TEST(FolderSync, JoiningMergesBothSidesAfterABackupAndLeavingKeepsTheData) {
    Folder folder;
    Machine desk(folder.root / "desk"), laptop(folder.root / "laptop");
    desk.create("written on the desk");
    laptop.create("written on the laptop");
    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    desk.sync.syncNow();
    EXPECT_EQ(desk.titles(), (std::vector<std::string>{"written on the desk", "written on the laptop"}));
    EXPECT_EQ(laptop.titles(), desk.titles());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.root / "desk" / "backups"), {}), 1);

    desk.sync.leave();
    laptop.create("after the desk left");
    laptop.sync.syncNow();
    desk.sync.syncNow();
    EXPECT_EQ(desk.titles(), (std::vector<std::string>{"written on the desk", "written on the laptop"}));
    EXPECT_EQ(desk.sync.status()["folder"], nullptr);
}

TEST(FolderSync, AHalfWrittenLastLineWaitsUntilItIsComplete) {
    Folder folder;
    Machine desk(folder.root / "desk"), laptop(folder.root / "laptop");
    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    desk.create("first");
    desk.create("second");
    desk.sync.flush();
    fs::path segment = deviceDirectory(folder.root / "shared", desk.sync.device().id) / "segment-000001.jsonl";
    std::ifstream in(segment);
    std::string whole((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(segment, std::ios::trunc) << whole.substr(0, whole.size() - 20);
    laptop.sync.syncNow();
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"first"});
    std::ofstream(segment, std::ios::trunc) << whole;
    laptop.sync.syncNow();
    EXPECT_EQ(laptop.titles(), (std::vector<std::string>{"first", "second"}));
}

TEST(FolderSync, AFolderThatCannotBeWrittenIsNamedAndLosesNothing) {
    Folder folder;
    Machine desk(folder.root / "desk");
    EXPECT_EQ(desk.sync.join(folder.root / "missing"), folderMissing);
    EXPECT_EQ(desk.sync.status()["folder"], nullptr);

    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    // The device's directory turns into something that cannot take a segment.
    fs::path directory = deviceDirectory(folder.root / "shared", desk.sync.device().id);
    fs::remove_all(directory);
    std::ofstream(directory) << "in the way";
    desk.create("kept while the folder fails");
    desk.sync.syncNow();
    EXPECT_FALSE(desk.sync.status()["error"].is_null());
    EXPECT_EQ(desk.titles(), std::vector<std::string>{"kept while the folder fails"});

    fs::remove(directory);
    desk.sync.syncNow();
    EXPECT_TRUE(desk.sync.status()["error"].is_null());
    Machine laptop(folder.root / "laptop");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"kept while the folder fails"});
}

TEST(FolderSync, FailuresOfTheFolderAreSaidInWords) {
    struct Case {
        int error;
        const char* words;
    };
    for (auto [error, words] : {Case{ENOENT, folderMissing}, Case{EACCES, folderNotWritable}, Case{EROFS, folderNotWritable},
                                Case{ENOSPC, folderFull}, Case{EDQUOT, folderFull}})
        EXPECT_EQ(folderError(error), words) << error;
}

}  // namespace
}  // namespace companion::folder_sync
