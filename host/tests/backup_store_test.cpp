#include "backup/backup_store.hpp"
#include "services/backups.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t day = 86400;
// 2026-12-16 10:38:42 UTC, a Wednesday.
constexpr std::int64_t now = 1797417522;

class BackupFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zandrel-backups-XXXXXX";
        root_ = mkdtemp(pattern);
        folder_ = (root_ / "backups").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    [[nodiscard]] std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> files;
        if (!fs::exists(folder_)) return files;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    fs::path root_;
    std::string folder_;
};

// JSON of the page's form, with `records` tasks that do not compress to nothing.
std::string dataFile(int records, unsigned seed = 1) {
    std::mt19937 random(seed);
    nlohmann::json tasks = nlohmann::json::array();
    for (int i = 0; i < records; ++i) tasks.push_back({{"id", i + 1}, {"title", "task " + std::to_string(random())}});
    // The counts come first, as the page writes them.
    return R"({"format":"zandrel-data","version":1,"counts":{"tasks":)" + std::to_string(records) +
           R"(,"projects":0},"tables":{"tasks":)" + tasks.dump() + "}}";
}

TEST(BackupNames, RoundTripAndRefuseEverythingElse) {
    EXPECT_EQ(fileNameFor(now), "zandrel-20261216T103842Z.json.gz");
    EXPECT_EQ(fileNameFor(now, true), "zandrel-20261216T103842Z.kept.json.gz");
    auto parsed = parseFileName("zandrel-20261216T103842Z.kept.json.gz");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->time, now);
    EXPECT_TRUE(parsed->kept);
    for (const char* name : {"../zandrel-20261216T103842Z.json.gz", "zandrel-20260231T000000Z.json.gz", "zandrel-20261216T253842Z.json.gz",
                             "zandrel-20261216T103842Z.json", "zandrel-20261216T103842.json.gz", ".zandrel-20261216T103842Z.json.gz",
                             "zandrel-2026121xT103842Z.json.gz", "zandrel-20261216T103842Z.json.gz/x", ""})
        EXPECT_FALSE(parseFileName(name)) << name;
}

TEST(BackupRotation, KeepsFourteenDaysThenEightWeeksAndEveryKeptFile) {
    std::vector<BackupFile> files;
    // Three backups a day for 120 days, and one kept file from long ago.
    for (int d = 0; d < 120; ++d)
        for (int hour : {9, 13, 18}) {
            auto time = now - d * day + (hour - 10) * 3600;
            files.push_back({fileNameFor(time), time, 1000, false});
        }
    files.push_back({fileNameFor(now - 400 * day, true), now - 400 * day, 10, true});

    auto removed = filesToRemove(files);
    std::set<std::string> gone(removed.begin(), removed.end());
    std::vector<std::int64_t> left;
    for (const auto& f : files)
        if (!gone.contains(f.name) && !f.kept) left.push_back(f.time);
    ASSERT_EQ(left.size(), static_cast<std::size_t>(dailyKept + weeklyKept));
    // The 14 days: each day's last backup, newest first.
    for (int d = 0; d < dailyKept; ++d) EXPECT_EQ(left[d], now - d * day + 8 * 3600) << d;
    // Then the newest of each week before them (weeks begin on Monday): the Wednesday left of the
    // week the days reach into, then seven Sundays.
    std::vector<std::int64_t> weekly(left.begin() + dailyKept, left.end());
    std::vector<std::int64_t> expected;
    for (int d : {14, 17, 24, 31, 38, 45, 52, 59}) expected.push_back(now - d * day + 8 * 3600);
    EXPECT_EQ(weekly, expected);
    EXPECT_FALSE(gone.contains(fileNameFor(now - 400 * day, true)));
}

TEST_F(BackupFolder, WritesCompressedAndReadsBackWithItsCounts) {
    auto text = dataFile(500);
    auto written = writeBackup(folder_, text, now);
    ASSERT_TRUE(written) << written.error().message;
    auto files = contents();
    ASSERT_EQ(files.size(), 1u);
    const auto& bytes = files.at("zandrel-20261216T103842Z.json.gz");
    EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(bytes.size(), text.size() / 2);
    EXPECT_EQ(fs::status(folder_ + "/" + written.value().name).permissions() & fs::perms::others_read, fs::perms::none);

    auto read = readBackup(folder_, written.value().name);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value(), text);
    EXPECT_EQ(countsOf(folder_, written.value().name), (nlohmann::json{{"tasks", 500}, {"projects", 0}}));

    EXPECT_FALSE(readBackup(folder_, "../backups/" + written.value().name));
    std::ofstream(folder_ + "/zandrel-20261215T000000Z.json.gz") << "not gzip";
    auto damaged = readBackup(folder_, "zandrel-20261215T000000Z.json.gz");
    ASSERT_FALSE(damaged);
    EXPECT_NE(damaged.error().message.find("damaged"), std::string::npos);
    EXPECT_TRUE(countsOf(folder_, "zandrel-20261215T000000Z.json.gz").is_null());
}

TEST_F(BackupFolder, ASmallBackupSetsTheOneBeforeAsideForGood) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(2000), now - 3600));
    // The database came back empty: its backup goes beside the full one, not in its place.
    ASSERT_TRUE(writeBackup(folder_, dataFile(0), now));
    auto files = listBackups(folder_);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, fileNameFor(now));
    EXPECT_EQ(files[1].name, fileNameFor(now - 3600, true));
    // Two months of small daily backups later, the full one is still there.
    for (int d = 1; d <= 60; ++d) ASSERT_TRUE(writeBackup(folder_, dataFile(0), now + d * day));
    auto kept = readBackup(folder_, fileNameFor(now - 3600, true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), dataFile(2000));
    // A backup of about the same size replaces nothing and sets nothing aside.
    auto before = listBackups(folder_).size();
    ASSERT_TRUE(writeBackup(folder_, dataFile(0, 2), now + 61 * day));
    EXPECT_EQ(std::ranges::count_if(listBackups(folder_), [](const BackupFile& f) { return f.kept; }), 1);
    EXPECT_LE(listBackups(folder_).size(), before + 1);
}

TEST_F(BackupFolder, ASmallBackupInTheSameSecondStillSetsTheFullOneAside) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(2000), now));
    auto second = writeBackup(folder_, dataFile(0), now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value().time, now + 1);
    auto kept = readBackup(folder_, fileNameFor(now, true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), dataFile(2000));
}

TEST_F(BackupFolder, AFailedWriteChangesNothing) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(300), now - day));
    auto before = contents();
    auto failing = [](const std::string&, const std::string&) -> Result<bool> { return Error{"No space left on device"}; };
    auto result = writeBackup(folder_, dataFile(0), now, false, failing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "No space left on device");
    EXPECT_EQ(contents(), before);
}

// A real write that runs out of room: the file size limit stands in for a full disk (no root is
// needed to set it). It runs in a child, whose limit ends with it.
TEST_F(BackupFolder, ARealWriteThatRunsOutOfRoomLeavesTheEarlierBackupsWhole) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(50), now - day));
    auto before = contents();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto result = writeBackup(folder_, dataFile(20000), now);
        _exit(result ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // No half-written file, no temporary file, and the earlier backup as it was.
    EXPECT_EQ(contents(), before);
}

// What the page's bridge answers: a value or an error text, once the worker thread is done.
struct Answer {
    std::optional<nlohmann::json> value;
    std::optional<std::string> error;
};
Answer callService(BackupService& service, std::string_view command, const nlohmann::json& args) {
    Answer answer;
    bool answered = false;
    service.call(command, args,
                 CommandCall{[&](nlohmann::json v) { answer.value = std::move(v), answered = true; },
                             [&](std::string e) { answer.error = std::move(e), answered = true; }, nullptr});
    while (!answered) g_main_context_iteration(nullptr, TRUE);
    return answer;
}

TEST_F(BackupFolder, ThePageListsWritesAndReadsBackupsByNameOnly) {
    BackupService service(folder_);
    auto written = callService(service, "write", {{"contents", dataFile(3)}});
    ASSERT_TRUE(written.value) << written.error.value_or("");
    auto name = written.value->at("name").get<std::string>();
    // What the page hands over is the data it is about to replace: kept for good.
    EXPECT_TRUE(parseFileName(name)->kept);
    auto list = callService(service, "list", nlohmann::json::object());
    ASSERT_TRUE(list.value);
    ASSERT_EQ(list.value->size(), 1u);
    EXPECT_EQ(list.value->at(0).at("name"), name);
    EXPECT_EQ(list.value->at(0).at("counts"), (nlohmann::json{{"tasks", 3}, {"projects", 0}}));
    EXPECT_EQ(callService(service, "read", {{"name", name}}).value->at("contents"), dataFile(3));

    std::ofstream(root_ / "secret.json.gz") << "x";
    for (const std::string& other : std::vector<std::string>{"../secret.json.gz", "/etc/passwd", folder_ + "/" + name, "instance.lock"}) {
        auto refused = callService(service, "read", {{"name", other}});
        EXPECT_FALSE(refused.value) << other;
        EXPECT_EQ(refused.error, "not the name of a backup: \"" + other + "\"");
    }
    EXPECT_TRUE(callService(service, "remove", {{"name", name}}).error);
}

}  // namespace
}  // namespace zandrel::backup
