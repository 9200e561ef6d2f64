// The sync folder's files and failures, one device or two at a time.
#include "folder_sync/engine.hpp"
#include "folder_sync/op_log.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <algorithm>

namespace companion::folder_sync {
namespace {

namespace fs = std::filesystem;

// A scratch directory that lives as long as one test or one case of it. The process id and the
// counter make its path unique, so runs side by side do not share files, and whatever an earlier
// process with the same id left there is cleared first. Declare it before the machines that use
// it: locals are destroyed in reverse order, so the tree goes only after they have.
struct Folder {
    Folder() : root(fs::temp_directory_path() / ("zandrel-folder-sync-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) {
        fs::remove_all(root);
        fs::create_directories(root / "shared");
    }
    ~Folder() { fs::remove_all(root); }
    fs::path root;
    static inline int counter = 0;
};

// One device: its own store in memory, its own data directory, and both ways into the store, the
// routes and the sync. The store must stay declared before the other two, because members are
// initialised in that order and both are constructed from it.
struct Machine {
    Machine(const fs::path& data, std::size_t snapshotEvery = defaultSnapshotEvery) : sync(store, data, defaultSegmentBytes, snapshotEvery), api(store) {}
    // Goes through the route as a client would and hands back the answer's body, from which the
    // tests take the local id. The status is not checked here.
    Json create(const std::string& title) { return api.handle({"POST", "/api/tasks", Json{{"title", title}}.dump()}).body; }
    // Sorted, so that two devices holding the same tasks compare equal whatever order their stores
    // list them in. Duplicates stay in, so a task merged twice shows up as a difference.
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
    // Each device keeps its own data directory but joins the same shared one, so what one writes
    // is there for the other at once and no files need carrying.
    Machine desk(folder.root / "desk"), laptop(folder.root / "laptop");
    desk.create("written on the desk");
    laptop.create("written on the laptop");
    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    // The laptop joined second and found the desk's task while joining. The desk joined before the
    // laptop had written anything, so it needs another pass to read the laptop's task.
    desk.sync.syncNow();
    EXPECT_EQ(desk.titles(), (std::vector<std::string>{"written on the desk", "written on the laptop"}));
    EXPECT_EQ(laptop.titles(), desk.titles());
    // Joining put exactly one backup into the data directory, and the sync after it added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.root / "desk" / "backups"), {}), 1);

    desk.sync.leave();
    laptop.create("after the desk left");
    laptop.sync.syncNow();
    // Having left, the desk must not pick up the laptop's new task even when told to sync, yet it
    // keeps what was merged before.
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
    // Cuts into the last line, the one that brings the second task, and takes its newline too. The
    // stream is a temporary, so it is closed and the bytes are written out before the laptop
    // reads.
    std::ofstream(segment, std::ios::trunc) << whole.substr(0, whole.size() - 20);
    laptop.sync.syncNow();
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"first"});
    std::ofstream(segment, std::ios::trunc) << whole;
    // The laptop has to take up reading at the start of the line it left unfinished. Going on from
    // the end of the cut file would lose the second task.
    laptop.sync.syncNow();
    EXPECT_EQ(laptop.titles(), (std::vector<std::string>{"first", "second"}));
}

TEST(FolderSync, AFolderThatCannotBeWrittenIsNamedAndLosesNothing) {
    Folder folder;
    Machine desk(folder.root / "desk");
    // Joining answers with an empty text on success and with the reason otherwise. A refused join
    // leaves the device without a folder, as the status shows.
    EXPECT_EQ(desk.sync.join(folder.root / "missing"), folderMissing);
    EXPECT_EQ(desk.sync.status()["folder"], nullptr);

    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    // The device's directory turns into something that cannot take a segment.
    fs::path directory = deviceDirectory(folder.root / "shared", desk.sync.device().id);
    // A plain file under the directory's name makes every attempt to create a segment below it
    // fail, even for a user whom permissions would not stop.
    fs::remove_all(directory);
    std::ofstream(directory) << "in the way";
    desk.create("kept while the folder fails");
    desk.sync.syncNow();
    EXPECT_FALSE(desk.sync.status()["error"].is_null());
    EXPECT_EQ(desk.titles(), std::vector<std::string>{"kept while the folder fails"});

    fs::remove(directory);
    // With the obstacle gone, the next pass must create the directory again, write the operation
    // held back until now and clear the error. The laptop, which has only the folder to read from,
    // proves that the operation got there.
    desk.sync.syncNow();
    EXPECT_TRUE(desk.sync.status()["error"].is_null());
    Machine laptop(folder.root / "laptop");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"kept while the folder fails"});
}

// Finds a record by its content, since the same record may have different local ids on two
// devices. The first match wins. A record without the field counts as holding null there.
std::optional<Json> recordWhere(Store& store, Kind kind, const char* field, const Json& value) {
    for (auto& record : store.all(kind))
        if (record.value(field, Json()) == value) return record;
    return std::nullopt;
}

// A record deleted and made again under its old id (as an undo does) is a new record everywhere. What
// referred to the old id here refers to the new record now, and the other devices must hear so.
TEST(FolderSync, ARecordMadeAgainUnderItsOldIdIsReferredToAlikeEverywhere) {
    struct Case {
        const char* name;
        // The record deleted and made again, and how it is told apart.
        const char* collection;
        Kind kind;
        const char* label;
        Json made;
        // The field of the task referring to it, as the routes take it and as the store keeps it.
        const char* field;
        const char* stored;
        // Builds the field's value from a local id in the shape that field has: a list of one for
        // dependencies, a bare number for the project.
        Json (*reference)(long long id);
    };
    const Case cases[] = {
        {"dependency", "tasks", Kind::Task, "title", {{"title", "depended on"}}, "dependencies", "dependencies",
         [](long long id) { return Json::array({id}); }},
        {"project", "projects", Kind::Project, "name", {{"name", "holding it"}}, "projectId", "project_id", [](long long id) { return Json(id); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Folder folder;
        Machine desk(folder.root / "desk"), laptop(folder.root / "laptop");
        ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
        ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
        const std::string collection = std::string("/api/") + each.collection;
        const long long referred = desk.api.handle({"POST", collection, each.made.dump()}).body["id"].get<long long>();
        const long long referring = desk.create("referring")["id"].get<long long>();
        const std::string referringPath = "/api/tasks/" + std::to_string(referring);
        ASSERT_EQ(desk.api.handle({"PATCH", referringPath, Json{{each.field, each.reference(referred)}}.dump()}).status, 200);
        desk.sync.syncNow();
        // The laptop must hold the first record and the reference to it before the deletion.
        // Otherwise it would meet the whole history in one pass and never have an old reference to
        // replace.
        laptop.sync.syncNow();

        ASSERT_EQ(desk.api.handle({"DELETE", collection + "/" + std::to_string(referred), ""}).status, 200);
        Json again = each.made;
        // Posting with an explicit id takes the old local id again. The referring task is not
        // patched after this, so the laptop can learn of the new reference only from what the desk
        // writes by itself.
        again["id"] = referred;
        ASSERT_EQ(desk.api.handle({"POST", collection, again.dump()}).status, 201);
        desk.sync.syncNow();
        laptop.sync.syncNow();

        // Each device's referring task names the record made again, by that device's own id for it.
        for (Machine* machine : {&desk, &laptop}) {
            SCOPED_TRACE(machine == &desk ? "desk" : "laptop");
            auto made = recordWhere(machine->store, each.kind, each.label, each.made[each.label]);
            auto task = recordWhere(machine->store, Kind::Task, "title", "referring");
            ASSERT_TRUE(made && task);
            EXPECT_EQ((*task)[each.stored], each.reference((*made)["id"].get<long long>()));
        }
    }
}

// What a device holds when it joins travels whole, references included: to a task recorded after
// the one naming it, and to a task deleted before and made again after joining.
TEST(FolderSync, ReferencesHeldBeforeJoiningTravelWithTheirRecords) {
    for (bool madeAgainAfterJoining : {false, true}) {
        SCOPED_TRACE(madeAgainAfterJoining ? "made again after joining" : "named before it was made");
        Folder folder;
        Machine desk(folder.root / "desk"), laptop(folder.root / "laptop");
        const long long referring = desk.create("referring")["id"].get<long long>();
        // The id the next task will get, so the dependency is set while nothing exists under it.
        // The creation below checks that the new task did take this id.
        const long long named = desk.store.nextId(Kind::Task);
        ASSERT_EQ(desk.api.handle({"PATCH", "/api/tasks/" + std::to_string(referring), Json{{"dependencies", {named}}}.dump()}).status, 200);
        ASSERT_EQ(desk.create("depended on")["id"], named);
        if (madeAgainAfterJoining) {
            ASSERT_EQ(desk.api.handle({"DELETE", "/api/tasks/" + std::to_string(named), ""}).status, 200);
        }
        // In the second case the named task is gone at this moment, so the desk joins with a
        // reference that leads nowhere until the task is made again under the same id.
        ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
        if (madeAgainAfterJoining) {
            ASSERT_EQ(desk.api.handle({"POST", "/api/tasks", Json{{"id", named}, {"title", "depended on"}}.dump()}).status, 201);
            desk.sync.syncNow();
        }
        ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");

        auto made = recordWhere(laptop.store, Kind::Task, "title", "depended on");
        auto task = recordWhere(laptop.store, Kind::Task, "title", "referring");
        ASSERT_TRUE(made && task);
        EXPECT_EQ((*task)["dependencies"], Json::array({(*made)["id"]}));
    }
}

// The directory lists its entries in no fixed order, so the result can be compared directly only
// where a single snapshot is expected.
std::vector<fs::path> snapshotsIn(const fs::path& directory) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().starts_with("snapshot-")) found.push_back(entry.path());
    return found;
}

TEST(FolderSync, ANewDeviceStartsFromTheNewestSnapshotAndReadsOnlyTheOperationsAfterIt) {
    Folder folder;
    Machine desk(folder.root / "desk", 10);
    ASSERT_EQ(desk.sync.join(folder.root / "shared"), "");
    std::vector<std::string> titles;
    for (int i = 0; i < 25; ++i) titles.push_back(desk.create("task " + std::to_string(i))["title"]);
    // Made and deleted before the snapshot, so this task must not appear on the laptop. Its title
    // is therefore not added to the expected ones.
    desk.api.handle({"DELETE", "/api/tasks/" + std::to_string(desk.create("deleted")["id"].get<long long>()), ""});
    ASSERT_EQ(desk.sync.flush(), "");
    fs::path directory = deviceDirectory(folder.root / "shared", desk.sync.device().id);
    ASSERT_EQ(snapshotsIn(directory), std::vector{directory / "snapshot-000001.json"});
    // Older snapshots go once a newer one is whole.
    ASSERT_EQ(desk.sync.snapshot(), "");
    auto snapshots = snapshotsIn(directory);
    ASSERT_EQ(snapshots, std::vector{directory / "snapshot-000002.json"});
    auto covers = (*readSnapshot(snapshots[0]))["covers"];
    // Only the desk has written so far, so there is one entry. Its value serves below as the
    // number of bytes of the segment, counted from the start, that the snapshot already holds.
    ASSERT_EQ(covers.size(), 1u);
    const std::uintmax_t covered = covers.begin().value().get<std::uintmax_t>();

    // What the snapshot covers is made unreadable: only a device that starts from the snapshot
    // and goes on after it has every task.
    fs::path segment = directory / "segment-000001.jsonl";
    std::string text;
    {
        std::ifstream in(segment, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(text.size(), covered);
    // Overwrites byte for byte and keeps the newlines, so line ends and offsets stay where they
    // were: {"a":1} would become seven # signs. The position the snapshot names still falls on the
    // same place, and what the desk writes next follows it.
    for (std::size_t i = 0; i < covered; ++i)
        if (text[i] != '\n') text[i] = '#';
    std::ofstream(segment, std::ios::binary | std::ios::trunc) << text;
    desk.create("after the snapshot");
    ASSERT_EQ(desk.sync.flush(), "");
    titles.push_back("after the snapshot");
    // Sorted as text like the machine's own list, which puts "task 10" before "task 2".
    std::sort(titles.begin(), titles.end());

    Machine laptop(folder.root / "laptop");
    ASSERT_EQ(laptop.sync.join(folder.root / "shared"), "");
    EXPECT_EQ(laptop.titles(), titles);
    // A record the laptop knows from the snapshot only is the same record on the desk.
    Json first = laptop.store.all(Kind::Task).front();
    laptop.api.handle({"PATCH", "/api/tasks/" + std::to_string(first["id"].get<long long>()), R"({"title":"renamed on the laptop"})"});
    laptop.sync.syncNow();
    desk.sync.syncNow();
    // One match shows that the rename reached the desk's own copy. None would mean that the laptop
    // had given the record an identity the desk does not know.
    EXPECT_EQ(std::ranges::count(desk.titles(), "renamed on the laptop"), 1);
}

TEST(FolderSync, FailuresOfTheFolderAreSaidInWords) {
    struct Case {
        int error;
        const char* words;
    };
    // Different error numbers share one text where the user faces the same trouble: a full disk
    // and an exhausted quota both read as a full folder. The number is printed on failure to tell
    // such rows apart.
    for (auto [error, words] : {Case{ENOENT, folderMissing}, Case{EACCES, folderNotWritable}, Case{EROFS, folderNotWritable},
                                Case{ENOSPC, folderFull}, Case{EDQUOT, folderFull}})
        EXPECT_EQ(folderError(error), words) << error;
}

}  // namespace
}  // namespace companion::folder_sync
