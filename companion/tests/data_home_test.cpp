/*
 * Checks on the real file system how the data folder is prepared: who may read it and its files,
 * and how the instance id is made, kept and shared. The second argument of prepareDataHome says
 * whether the folder is the program's own: then its mode is tightened as well, otherwise only the
 * database's. The folder tests each work in a Scratch directory, and the last test follows the id
 * out through a running server's status answer.
 */
#include "data_home.hpp"

#include "data_folder.hpp"
#include "server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace companion {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    // The mask drops the file type but keeps the set-id and sticky bits along with the
    // permissions, so an exact comparison also notices one of those.
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A fresh, empty place for one test, removed afterwards.
struct Scratch {
    // The process id keeps test runs at the same time apart, and the test's name keeps the tests
    // of one run apart. The constructor clears the place too, in case an earlier run ended before
    // its cleanup.
    fs::path root = fs::temp_directory_path() / ("zandrel-data-home-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() { fs::remove_all(root); }
    ~Scratch() { fs::remove_all(root); }
};

TEST(DataHome, AFreshFolderIsPrivateAndItsIdIsMadeOnceAndKept) {
    Scratch scratch;
    const fs::path folder = scratch.root / "share" / "com.orvenhal.zandrel";
    DataHome first = prepareDataHome((folder / "companion.sqlite").string(), true);
    EXPECT_EQ(first.warning, "");
    EXPECT_EQ(modeOf(folder), 0700u);
    // Missing parents are created on the way and must be private as well, not just the last
    // folder.
    EXPECT_EQ(modeOf(scratch.root / "share"), 0700u);
    // The id is 32 lowercase hex digits, as the next line checks.
    ASSERT_EQ(first.instanceId.size(), 32u);
    EXPECT_EQ(first.instanceId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(modeOf(folder / data_folder::companionIdFile), 0600u);

    // A restart finds the same id; another folder gets another one.
    EXPECT_EQ(prepareDataHome((folder / "companion.sqlite").string(), true).instanceId, first.instanceId);
    EXPECT_NE(prepareDataHome((scratch.root / "other" / "companion.sqlite").string(), true).instanceId, first.instanceId);
}

TEST(DataHome, LooserFolderAndFilesOfTheSharedFolderAreTightened) {
    Scratch scratch;
    const fs::path folder = scratch.root / "com.orvenhal.zandrel";
    fs::create_directories(folder);
    // Set explicitly, because the mode of a newly created folder or file depends on the umask of
    // whoever runs the test.
    chmod(folder.c_str(), 0755);
    for (const char* name : {"companion.sqlite", "companion.sqlite-wal", "companion.sqlite-shm", "companion.id"}) {
        // Only the id file gets content: a valid id must come through the tightening unchanged,
        // where a damaged one would be replaced.
        std::ofstream(folder / name) << (std::string(name) == "companion.id" ? "00112233445566778899aabbccddeeff\n" : "");
        chmod((folder / name).c_str(), 0644);
    }
    DataHome home = prepareDataHome((folder / "companion.sqlite").string(), true);
    EXPECT_EQ(home.instanceId, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const char* name : {"companion.sqlite", "companion.sqlite-wal", "companion.sqlite-shm", "companion.id"})
        EXPECT_EQ(modeOf(folder / name), 0600u) << name;
}

TEST(DataHome, AFolderNamedWithDatabaseKeepsItsModeButTheDatabaseIsTightened) {
    Scratch scratch;
    fs::create_directories(scratch.root);
    chmod(scratch.root.c_str(), 0755);
    std::ofstream(scratch.root / "mine.sqlite") << "";
    chmod((scratch.root / "mine.sqlite").c_str(), 0644);
    // False marks a folder the user chose, which may hold other things and be shared on purpose;
    // its mode stays 0755 while the database goes from 0644 to 0600.
    prepareDataHome((scratch.root / "mine.sqlite").string(), false);
    EXPECT_EQ(modeOf(scratch.root), 0755u);
    EXPECT_EQ(modeOf(scratch.root / "mine.sqlite"), 0600u);
}

TEST(DataHome, ADamagedIdIsReplacedAndAFileInTheFolderPlaceIsAnError) {
    Scratch scratch;
    fs::create_directories(scratch.root);
    std::ofstream(scratch.root / "companion.id") << "not an id";
    std::string error;
    std::string id = data_folder::companionId(scratch.root.string(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(id.size(), 32u);
    // The second call returns the same id, so the replacement was written to the file and not only
    // returned.
    EXPECT_EQ(data_folder::companionId(scratch.root.string(), error), id);

    std::ofstream(scratch.root / "file") << "";
    // A regular file stands where the folder should be, so no folder can be made there, and this
    // is reported by throwing.
    EXPECT_THROW(prepareDataHome((scratch.root / "file" / "companion.sqlite").string(), true), std::runtime_error);
}

TEST(DataHome, ProgramsStartingTogetherAgreeOnOneId) {
    Scratch scratch;
    fs::create_directories(scratch.root);
    constexpr int starters = 8;
    std::vector<std::string> ids(starters);
    std::vector<std::thread> threads;
    // Holds the threads until all have been created, so that their calls really overlap.
    std::atomic<bool> go = false;
    for (int i = 0; i < starters; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            std::string error;
            // Each thread writes only its own element of a list whose size is already fixed, so no
            // lock is needed.
            ids[i] = data_folder::companionId(scratch.root.string(), error);
        });
    go = true;
    for (auto& thread : threads) thread.join();
    // Equal ids fall together in the set; a size of 1 means that all eight threads got the same
    // one.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_EQ(ids[0].size(), 32u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.root), fs::directory_iterator()), 1);
}

int freePort() {
    // Binding to port 0 makes the system choose a port, getsockname reads it, and closing gives it
    // back for the server to bind.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string get(int port, const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string text = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ::send(fd, text.data(), text.size(), 0);
        char buffer[512];
        // The request does not ask for the connection to be closed, so this loop relies on the
        // server closing it after the answer.
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

TEST(DataHome, TheStatusAnswersTheId) {
    Store store(":memory:");
    Options options;
    options.port = freePort();
    // The id is handed in directly, so this test needs no folder.
    Server server(store, options, "00112233445566778899aabbccddeeff");
    std::string error;
    ASSERT_TRUE(server.listen(error)) << error;
    std::atomic<bool> done = false;
    std::string answer;
    // get() blocks until it is answered, and the answer comes from the main context turned below;
    // on one thread the two would wait for each other.
    std::thread client([&] {
        answer = get(options.port, "/api/status");
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::yield();
    client.join();
    // The body begins after the blank line that ends the headers, four characters past where the
    // search finds it.
    auto body = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
    EXPECT_EQ(body["instance"], "00112233445566778899aabbccddeeff");
    EXPECT_EQ(body["server"], "zandrel-mcp");
    // The status request itself does not count as a listener.
    EXPECT_EQ(body["listeners"], 0);
}

}  // namespace
}  // namespace companion
