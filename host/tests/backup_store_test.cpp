#include "backup/backup_store.hpp"
#include "file_size_signal.hpp"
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
#include <sys/stat.h>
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
            files.push_back({fileNameFor(time), time, 1000, false, time});
        }
    files.push_back({fileNameFor(now - 400 * day, true), now - 400 * day, 10, true, now - 400 * day});

    auto removed = filesToRemove(files, fileNameFor(now + 8 * 3600));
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

// The clock is stepped back within a UTC day (an NTP correction, a hardware clock kept in local
// time): a backup named later the same day was written before the new one.
TEST_F(BackupFolder, AClockSteppedBackNeverCostsTheBackupJustWritten) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(10, 1), now));
    ASSERT_TRUE(writeBackup(folder_, dataFile(10, 2), now + 3 * 3600));
    // Stepped back four hours: each backup of the day is the newest when written, and stays.
    for (int step = 0; step < 3; ++step) {
        auto stepped = now - 3600 + step * 60;
        auto text = dataFile(10, 10 + step);
        auto written = writeBackup(folder_, text, stepped);
        ASSERT_TRUE(written) << written.error().message;
        auto files = listBackups(folder_);
        ASSERT_EQ(files.size(), 1u) << step;
        EXPECT_EQ(files[0].name, fileNameFor(stepped));
        EXPECT_EQ(readBackup(folder_, written.value().name).value(), text);
    }
    // The day keeps its last backup once the next day has one.
    ASSERT_TRUE(writeBackup(folder_, dataFile(10, 20), now + day));
    std::vector<std::string> names;
    for (const auto& file : listBackups(folder_)) names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{fileNameFor(now + day), fileNameFor(now - 3600 + 120)}));
}

TEST(BackupRotation, TheFileJustWrittenIsNewestWhateverTheOthersSay) {
    // Files written while the clock ran ahead carry later names and later modification times.
    std::vector<BackupFile> files = {
        {fileNameFor(now + 3600), now + 3600, 1000, false, now + 3600},
        {fileNameFor(now + 7200), now + 7200, 1000, false, now + 7200},
        {fileNameFor(now), now, 1000, false, now},
    };
    auto removed = filesToRemove(files, fileNameFor(now));
    std::set<std::string> gone(removed.begin(), removed.end());
    EXPECT_EQ(gone, (std::set<std::string>{fileNameFor(now + 3600), fileNameFor(now + 7200)}));
    // Otherwise the order is when they were written, not what their names say: of one day, the
    // file written last stays.
    std::vector<BackupFile> day1 = {
        {fileNameFor(now + 3600), now + 3600, 1000, false, now - 3600},
        {fileNameFor(now), now, 1000, false, now},
        {fileNameFor(now + day), now + day, 1000, false, now + day},
    };
    EXPECT_EQ(filesToRemove(day1, fileNameFor(now + day)), std::vector<std::string>{fileNameFor(now + 3600)});
}

TEST(DailyBackup, IsDueWhenTheNewestIsADayOldAndNamesFromTheFutureDoNotCount) {
    auto file = [](std::int64_t time, bool kept = false) { return BackupFile{fileNameFor(time, kept), time, 1000, kept, time}; };
    struct Case {
        const char* what;
        std::vector<BackupFile> files;
        bool due;
    };
    const std::vector<Case> cases = {
        {"no backup yet", {}, true},
        {"the newest is 23 hours old", {file(now - 23 * 3600), file(now - 3 * day)}, false},
        {"the newest is a day old", {file(now - day), file(now - 3 * day)}, true},
        {"only kept files, one an hour old", {file(now - 3600, true)}, true},
        {"a backup dated a year ahead, nothing else", {file(now + 365 * day)}, true},
        {"a backup dated a minute ahead and one two days old", {file(now + 60), file(now - 2 * day)}, true},
        {"a backup dated ahead and one two hours old", {file(now + 365 * day), file(now - 7200)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(dailyBackupDue(c.files, now), c.due) << c.what;
}

// A backup dated in the future (a clock that once ran years ahead) stops nothing: two weeks of
// the schedule with the clock injected, and each day gets its backup.
TEST_F(BackupFolder, ABackupDatedInTheFutureStopsNoDailyBackup) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(10), now + 3 * 365 * day));
    for (std::int64_t hour = 0; hour < 14 * 24; ++hour) {
        auto clock = now + hour * 3600;
        if (dailyBackupDue(listBackups(folder_), clock)) ASSERT_TRUE(writeBackup(folder_, dataFile(10, static_cast<unsigned>(hour)), clock));
    }
    std::vector<std::int64_t> taken;
    for (const auto& f : listBackups(folder_))
        if (f.time <= now + 14 * day) taken.push_back(f.time);
    ASSERT_EQ(taken.size(), 14u);
    for (std::size_t d = 0; d < taken.size(); ++d) EXPECT_EQ(taken[d], now + static_cast<std::int64_t>(13 - d) * day) << d;
}

TEST_F(BackupFolder, LeftoversOfWritesThatNeverEndedAreRemovedAndNothingElse) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(10), now));
    std::ofstream(folder_ + "/zandrel-20261216T103843Z.json.gz.Ab12Cd") << "";
    std::ofstream(folder_ + "/zandrel-20261216T103844Z.kept.json.gz.x9YZ07") << "half";
    const std::vector<std::string> others = {"notes.json.gz.Ab12Cd", "zandrel-20261216T103845Z.json.gz.Ab12Cde",
                                             "zandrel-20261216T103845Z.json.gz.Ab-2Cd", "zandrel-20261216T103845Z.json.gz."};
    for (const auto& name : others) std::ofstream(folder_ + "/" + name) << "x";
    std::ofstream(root_ / "outside") << "x";
    fs::create_symlink(root_ / "outside", folder_ + "/zandrel-20261216T103846Z.json.gz.Link00");

    auto removed = removeUnfinishedWrites(folder_);
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{"zandrel-20261216T103843Z.json.gz.Ab12Cd", "zandrel-20261216T103844Z.kept.json.gz.x9YZ07"}));
    auto left = contents();
    EXPECT_TRUE(left.contains(fileNameFor(now)));
    for (const auto& name : others) EXPECT_TRUE(left.contains(name)) << name;
    EXPECT_TRUE(fs::exists(root_ / "outside"));
    EXPECT_TRUE(removeUnfinishedWrites(root_ / "missing").empty());
}

// A link or a pipe under a backup's name: refused at once, never followed, never waited on.
TEST_F(BackupFolder, OnlyRegularFilesAreReadOrListed) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(5), now));
    const auto outside = (root_ / "elsewhere.json.gz").string();
    fs::copy_file(folder_ + "/" + fileNameFor(now), outside);
    const auto link = fileNameFor(now - day);
    const auto pipe = fileNameFor(now - 2 * day);
    fs::create_symlink(outside, folder_ + "/" + link);
    ASSERT_EQ(mkfifo((folder_ + "/" + pipe).c_str(), 0600), 0);

    for (const auto& name : {link, pipe}) {
        auto read = readBackup(folder_, name);
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error().message, "not a regular file: " + name);
        EXPECT_TRUE(countsOf(folder_, name).is_null()) << name;
    }
    auto listed = listBackups(folder_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, fileNameFor(now));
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
// needed to set it). It runs in a child, whose limit ends with it, set up as the program is: the
// limit's signal must not end it.
TEST_F(BackupFolder, ARealWriteThatRunsOutOfRoomLeavesTheEarlierBackupsWhole) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(50), now - day));
    auto before = contents();
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipes[0]);
        surviveFileSizeLimit();
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto result = writeBackup(folder_, dataFile(20000), now);
        std::string said = result ? "" : result.error().message;
        [[maybe_unused]] auto sent = write(pipes[1], said.data(), said.size());
        _exit(result ? 0 : 3);
    }
    close(pipes[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    // No half-written file, no temporary file, and the earlier backup as it was.
    EXPECT_EQ(contents(), before);
}

// What the page's bridge answers: a value or an error text, once the worker thread is done.
struct Answer {
    std::optional<nlohmann::json> value;
    std::optional<std::string> error;
};
Answer callService(BackupService& service, std::string_view command, const nlohmann::json& args,
                   std::vector<nlohmann::json>* channelMessages = nullptr) {
    Answer answer;
    bool answered = false;
    service.call(command, args,
                 CommandCall{[&](nlohmann::json v) { answer.value = std::move(v), answered = true; },
                             [&](std::string e) { answer.error = std::move(e), answered = true; },
                             [channelMessages](const nlohmann::json& argument) -> std::shared_ptr<HostChannel> {
                                 auto id = channelIdOf(argument);
                                 if (!id || !channelMessages) return nullptr;
                                 return std::make_shared<HostChannel>(*id, [channelMessages](long long, const nlohmann::json& m) {
                                     channelMessages->push_back(m.at("message"));
                                 });
                             }});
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

// The kept backup of a replacement that then failed goes again, and only that: kept files of
// the small-backup rule or of earlier runs are never the page's to remove.
TEST_F(BackupFolder, ThePageDiscardsOnlyAKeptBackupItWroteInThisRun) {
    ASSERT_TRUE(writeBackup(folder_, dataFile(2000), now - 7200));
    ASSERT_TRUE(writeBackup(folder_, dataFile(0), now - 3600));
    const auto setAside = fileNameFor(now - 7200, true);
    ASSERT_TRUE(fs::exists(folder_ + "/" + setAside));

    BackupService service(folder_);
    auto written = callService(service, "write", {{"contents", dataFile(3)}});
    ASSERT_TRUE(written.value);
    auto name = written.value->at("name").get<std::string>();
    for (const std::string& other : {setAside, fileNameFor(now - 3600), std::string("../") + name}) {
        auto refused = callService(service, "discard_kept", {{"name", other}});
        EXPECT_EQ(refused.error, "not a backup kept for a replacement: \"" + other + "\"") << other;
    }
    EXPECT_TRUE(callService(service, "discard_kept", {{"name", name}}).value);
    EXPECT_FALSE(fs::exists(folder_ + "/" + name));
    EXPECT_TRUE(fs::exists(folder_ + "/" + setAside));
    EXPECT_TRUE(callService(service, "discard_kept", {{"name", name}}).error);
    // Another run's service never wrote it.
    BackupService later(folder_);
    EXPECT_TRUE(callService(later, "discard_kept", {{"name", setAside}}).error);
    EXPECT_TRUE(fs::exists(folder_ + "/" + setAside));
}

TEST_F(BackupFolder, ThePageHearsOfEachDailyBackupOnTheLatestChannel) {
    BackupService service(folder_);
    // Before any page listens, a report goes nowhere.
    service.report(Error{"No space left on device"});
    std::vector<nlohmann::json> first, second;
    EXPECT_TRUE(callService(service, "watch", {{"onEvent", "__CHANNEL__:1"}}, &first).value);
    EXPECT_EQ(callService(service, "watch", nlohmann::json::object(), &first).error, "watch needs a channel for the backups' events");
    service.report(Error{"the page did not hand over its data within 20 s"});
    EXPECT_TRUE(callService(service, "watch", {{"onEvent", "__CHANNEL__:2"}}, &second).value);
    service.report(BackupFile{fileNameFor(now), now, 10, false, now});
    EXPECT_EQ(first, (std::vector<nlohmann::json>{{{"event", "failed"}, {"reason", "the page did not hand over its data within 20 s"}}}));
    EXPECT_EQ(second, (std::vector<nlohmann::json>{
                          {{"event", "written"}, {"name", fileNameFor(now)}, {"createdAt", "2026-12-16T10:38:42Z"}}}));
}

}  // namespace
}  // namespace zandrel::backup
